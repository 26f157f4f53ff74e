// The channel chart: its series, what the mouse does on it, and drops.

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ui/widgets/channel_chart.h"
#include "ui/widgets/row_label_ticker.h"

Q_DECLARE_METATYPE(std::vector<double>)

namespace kvt::ui {
namespace {

QString Label(int row) { return QStringLiteral("r%1").arg(row); }

// `rows` rows: value 10 * row, label "r<row>", in volts.
ChannelChart::Series Rows(int rows) {
  ChannelChart::Series series;
  series.rows = rows;
  series.value = [](int row) { return 10.0 * row; };
  series.unit = QStringLiteral("V");
  series.label = Label;
  series.when = [](int row) { return QStringLiteral("at %1").arg(row); };
  return series;
}

void Fill(ChannelChart& chart, int rows) {
  chart.SetSeries(Rows(rows));
  chart.replot();
}

// The chart at the size the tests click on, shown; false when it never was.
bool ShowOnScreen(ChannelChart& chart) {
  chart.resize(600, 240);
  chart.show();
  return QTest::qWaitForWindowExposed(&chart);
}

QPoint PointOf(const ChannelChart& chart, int row) {
  return {qRound(chart.xAxis->coordToPixel(chart.KeyOf(row))), qRound(chart.yAxis->coordToPixel(chart.Value(row)))};
}

// Whether the chart, drawn anew, shows its line within a pixel of `pixel`.
bool LineNear(ChannelChart& chart, QPoint pixel) {
  const QImage image = chart.toPixmap().toImage();
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor colour = image.pixelColor(pixel + QPoint(dx, dy));
      if (colour.blue() > 120 && colour.red() < 80 && colour.green() < 80) return true;
    }
  }
  return false;
}

// Drawn in the line's colour or its light shade (the band): bluer than the white ground and the grey grid.
bool BlueNear(ChannelChart& chart, QPoint pixel) {
  const QImage image = chart.toPixmap().toImage();
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor colour = image.pixelColor(pixel + QPoint(dx, dy));
      if (colour.blue() - colour.red() > 30) return true;
    }
  }
  return false;
}

}  // namespace

class ChannelChartTest : public QObject {
  Q_OBJECT

 private slots:
  void seriesReplacesTheRows();
  void appendedRowsAreDrawnAsTheWholeSeries_data();
  void appendedRowsAreDrawnAsTheWholeSeries();
  void appendedRowsKeepAZoomedView();
  void longSeriesShowsItsEnvelope_data();
  void longSeriesShowsItsEnvelope();
  void hoverAndClickFindTheNearestPoint();
  void dragPansAndDoubleClickResets();
  void doubleClickOnAPointOnlyResets();
  void markerShowsTheMarkedRow();
  void emptyChartSaysHowToLoad();
  void wheelZoomsTheRowAxis();
  void labelsAreThinnedToFit();
  void dropPassesLocalFilesOn();
  void recordAxisIsLabelledWithRecordNumbers();
  void timeTicksWithinASecondSayTheirMilliseconds_data();
  void timeTicksWithinASecondSayTheirMilliseconds();
  void valueAxisLabel_data();
  void valueAxisLabel();
  void exportViewCarriesTheContext_data();
  void exportViewCarriesTheContext();
};

void ChannelChartTest::timeTicksWithinASecondSayTheirMilliseconds_data() {
  QTest::addColumn<double>("zoomSeconds");  // 0: the whole series
  QTest::newRow("a burst of records, whole") << 0.0;
  QTest::newRow("a long series zoomed to three seconds") << 3.0;
}

// Records a fraction of a second apart (a modem's burst) or a zoom into a
// few seconds: no two time ticks may read alike.
void ChannelChartTest::timeTicksWithinASecondSayTheirMilliseconds() {
  QFETCH(double, zoomSeconds);
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  const int rows = zoomSeconds > 0 ? 600 : 40;
  const double apart = zoomSeconds > 0 ? 1.0 : 0.025;
  ChannelChart::Series series = Rows(rows);
  auto times = std::make_shared<std::vector<double>>();
  for (int row = 1; row <= rows; ++row) times->push_back(1.7e9 + apart * row);
  series.times = times;
  chart.SetSeries(series);
  if (zoomSeconds > 0) chart.xAxis->setRange(1.7e9 + 100, 1.7e9 + 100 + zoomSeconds);
  chart.replot();
  const QVector<QString> labels = chart.xAxis->tickVectorLabels();
  QVERIFY2(labels.size() >= 3, qPrintable(QStringList(labels.begin(), labels.end()).join(u',')));
  const QSet<QString> distinct(labels.begin(), labels.end());
  QVERIFY2(distinct.size() == labels.size(), qPrintable(QStringList(labels.begin(), labels.end()).join(u',')));
}

void ChannelChartTest::seriesReplacesTheRows() {
  ChannelChart chart;
  Fill(chart, 3);
  QCOMPARE(chart.RowCount(), 3);
  QCOMPARE(chart.Value(2), 20.0);
  QCOMPARE(chart.RowLabel(3), QStringLiteral("r3"));
  QCOMPARE(chart.Value(4), 0.0);  // no such row
  QCOMPARE(chart.RowLabel(0), QString());

  chart.SetSeries({});
  QCOMPARE(chart.RowCount(), 0);
  QCOMPARE(chart.Points().Size(), 0);
  QCOMPARE(chart.MarkedRow(), 0);
}

// Row r's reception time, seconds since 1970: NaN for none.
using Times = std::vector<double>;

void ChannelChartTest::appendedRowsAreDrawnAsTheWholeSeries_data() {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  QTest::addColumn<Times>("times");  // empty: no record has a time
  QTest::addColumn<int>("firstRows");
  QTest::newRow("record numbers") << Times{} << 2;
  QTest::newRow("times, a pause between") << Times{100, 110, 120, 130, 900, 910, 920} << 3;
  QTest::newRow("times, some missing") << Times{100, kNone, 120, 130, kNone, 150} << 2;
  QTest::newRow("the clock went back") << Times{100, 110, 120, 50, 60, 130} << 3;
  QTest::newRow("the first time comes later") << Times{kNone, kNone, 120, 130} << 2;
}

void ChannelChartTest::appendedRowsAreDrawnAsTheWholeSeries() {
  QFETCH(Times, times);
  QFETCH(int, firstRows);
  const int rows = times.empty() ? 6 : static_cast<int>(times.size());
  const auto sharedTimes = times.empty() ? nullptr : std::make_shared<const Times>(times);
  ChannelChart::Series all = Rows(rows);
  all.times = sharedTimes;
  ChannelChart whole;
  whole.SetSeries(all);

  // The first rows, then the others one and two at a time, as a reception adds them.
  ChannelChart grown;
  ChannelChart::Series first = all;
  first.rows = firstRows;
  grown.SetSeries(first);
  for (int row = firstRows + 1; row <= rows; row += 2) grown.AppendRows(std::min(2, rows - row + 1));

  QCOMPARE(grown.RowCount(), rows);
  QCOMPARE(grown.ShownAxis(), whole.ShownAxis());
  const ChartRows& a = grown.Points();
  const ChartRows& b = whole.Points();
  QCOMPARE(a.Size(), b.Size());
  for (int point = 0; point < b.Size(); ++point) {
    QCOMPARE(a.RowOf(point), b.RowOf(point));
    QCOMPARE(a.KeyOf(point), b.KeyOf(point));
    QCOMPARE(a.BreaksBefore(point), b.BreaksBefore(point));
  }
  QCOMPARE(grown.xAxis->range(), whole.xAxis->range());  // all rows show
  QCOMPARE(grown.yAxis->range(), whole.yAxis->range());
}

void ChannelChartTest::appendedRowsKeepAZoomedView() {
  ChannelChart chart;
  ChannelChart::Series series = Rows(12);
  series.rows = 10;
  chart.SetSeries(series);
  chart.xAxis->setRange(2.5, 5.5);
  chart.AppendRows(2);
  QCOMPARE(chart.RowCount(), 12);
  QCOMPARE(chart.xAxis->range(), QCPRange(2.5, 5.5));
  QCOMPARE(chart.Value(12), 120.0);
}

// Far more rows than pixels, 1 and 2 by turns but for one spike: zoomed
// out, each pixel column's band spans its rows' least and greatest value and
// the line runs through their mean, the spike's column reaches the spike and
// hovering finds it; zoomed in, each
// row is a point of its own.
void ChannelChartTest::longSeriesShowsItsEnvelope_data() {
  QTest::addColumn<bool>("byTime");
  QTest::newRow("record numbers") << false;
  QTest::newRow("reception times") << true;
}

void ChannelChartTest::longSeriesShowsItsEnvelope() {
  QFETCH(bool, byTime);
  constexpr int kRows = 200000;
  constexpr int kSpike = 123457;
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  ChannelChart::Series series = Rows(kRows);
  series.value = [](int row) { return row == kSpike ? 50.0 : 1.0 + row % 2; };
  if (byTime) {
    auto times = std::make_shared<Times>();
    for (int row = 1; row <= kRows; ++row) times->push_back(1.2e9 + 10.0 * row);
    series.times = times;
  }
  chart.SetSeries(series);
  chart.replot();
  QCOMPARE(chart.ShownAxis(), byTime ? ChannelChart::Axis::ReceptionTime : ChannelChart::Axis::RecordNumber);
  QVERIFY(!chart.DrawsEachPoint());
  const int spikeX = PointOf(chart, kSpike).x();
  // The band spans 1 to 2 in every column, the mean line runs at 1.5 away from the spike.
  for (const int x : {spikeX, spikeX - 100, spikeX + 100}) {
    QVERIFY(BlueNear(chart, {x, qRound(chart.yAxis->coordToPixel(1.0))}));
    QVERIFY(BlueNear(chart, {x, qRound(chart.yAxis->coordToPixel(2.0))}));
  }
  for (const int x : {spikeX - 100, spikeX + 100}) {
    QVERIFY(LineNear(chart, {x, qRound(chart.yAxis->coordToPixel(1.5))}));
    QVERIFY(!LineNear(chart, {x, qRound(chart.yAxis->coordToPixel(1.0))}));
  }
  QVERIFY(BlueNear(chart, PointOf(chart, kSpike)));
  QVERIFY(!BlueNear(chart, PointOf(chart, kSpike) + QPoint(100, 0)));
  QCOMPARE(chart.RowAt(PointOf(chart, kSpike)), kSpike);

  chart.xAxis->setRange(chart.KeyOf(kSpike - 10), chart.KeyOf(kSpike + 10));
  chart.replot();
  QVERIFY(chart.DrawsEachPoint());
  for (const int row : {kSpike - 1, kSpike, kSpike + 1}) {
    QVERIFY(LineNear(chart, PointOf(chart, row)));
    QCOMPARE(chart.RowAt(PointOf(chart, row) + QPoint(1, 1)), row);
  }
  QCOMPARE(chart.PointText(kSpike), QStringLiteral("Record 123457\nat 123457\n50.00 V"));
}

void ChannelChartTest::hoverAndClickFindTheNearestPoint() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  Fill(chart, 5);

  const QPoint third = PointOf(chart, 3);
  QCOMPARE(chart.RowAt(third + QPoint(2, -2)), 3);
  QCOMPARE(chart.RowAt(third + QPoint(0, 40)), 0);  // below the line, far from any point
  QCOMPARE(chart.PointText(3), QStringLiteral("Record 3\nat 3\n30.00 V"));

  QSignalSpy clicked(&chart, &ChannelChart::RowClicked);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, third);
  QVERIFY(clicked.wait());  // once no second click has followed
  QCOMPARE(clicked.count(), 1);
  QCOMPARE(clicked.at(0).at(0).toInt(), 3);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, third + QPoint(0, 40));
  QVERIFY(!clicked.wait(QApplication::doubleClickInterval() + 200));
}

void ChannelChartTest::dragPansAndDoubleClickResets() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  Fill(chart, 50);
  const QCPRange all = chart.xAxis->range();
  const QCPRange values = chart.yAxis->range();
  QSignalSpy clicked(&chart, &ChannelChart::RowClicked);

  const QPoint start = chart.axisRect()->center();
  QTest::mousePress(&chart, Qt::LeftButton, {}, start);
  QTest::mouseMove(&chart, start + QPoint(100, 0));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, start + QPoint(100, 0));
  QVERIFY(chart.xAxis->range().lower < all.lower);  // the rows moved right: earlier rows come into view
  QCOMPARE(chart.yAxis->range(), values);           // only the row axis pans
  QCOMPARE(clicked.count(), 0);                     // a drag is no click

  QTest::mouseDClick(&chart, Qt::LeftButton, {}, start);
  QCOMPARE(chart.xAxis->range(), all);
}

void ChannelChartTest::doubleClickOnAPointOnlyResets() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  Fill(chart, 50);
  const QCPRange all = chart.xAxis->range();
  chart.xAxis->setRange(10, 20);
  chart.replot();
  QSignalSpy clicked(&chart, &ChannelChart::RowClicked);

  // Both clicks of the double click, as the mouse sends them, on a point.
  const QPoint point = PointOf(chart, 15);
  QCOMPARE(chart.RowAt(point), 15);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, point);
  QTest::mouseDClick(&chart, Qt::LeftButton, {}, point);
  QCOMPARE(chart.xAxis->range(), all);
  QVERIFY(!clicked.wait(QApplication::doubleClickInterval() + 200));
}

void ChannelChartTest::markerShowsTheMarkedRow() {
  ChannelChart chart;
  chart.resize(600, 240);
  Fill(chart, 10);
  chart.SetMarkedRow(4);
  QCOMPARE(chart.MarkedRow(), 4);
  auto* line = chart.findChild<QCPItemStraightLine*>();
  QVERIFY(line && line->visible());
  QCOMPARE(line->point1->key(), 4.0);
  QCOMPARE(line->point2->key(), 4.0);
  chart.SetMarkedRow(11);  // no such row
  QVERIFY(!line->visible());
  // Moving the marker redraws only its own layer.
  QCOMPARE(line->layer()->mode(), QCPLayer::lmBuffered);
}

void ChannelChartTest::emptyChartSaysHowToLoad() {
  ChannelChart chart;
  chart.SetEmptyText(QStringLiteral("Open a log"));
  QCOMPARE(chart.EmptyText(), QStringLiteral("Open a log"));
  Fill(chart, 3);
  QCOMPARE(chart.EmptyText(), QString());
  chart.SetSeries({});
  QCOMPARE(chart.EmptyText(), QStringLiteral("Open a log"));
}

void ChannelChartTest::wheelZoomsTheRowAxis() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  Fill(chart, 50);
  const double shownBefore = chart.xAxis->range().size();
  const QPointF centre = chart.axisRect()->center();
  QWheelEvent wheel(centre, chart.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &wheel);
  QVERIFY(chart.xAxis->range().size() < shownBefore);
}

void ChannelChartTest::labelsAreThinnedToFit() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  int labelsAsked = 0;
  ChannelChart::Series series = Rows(100000);
  series.label = [&labelsAsked](int row) {
    ++labelsAsked;
    return Label(row);
  };
  chart.SetSeries(std::move(series));
  chart.replot();
  QVERIFY(labelsAsked < 100);  // only the labels drawn
  const int axisWidth = chart.axisRect()->width();
  const QVector<double> ticks = chart.xAxis->tickVector();
  QVERIFY(ticks.size() >= 3);
  QVERIFY(ticks.size() * 40 <= axisWidth);  // every label ("r100000") has room of its own
  QCOMPARE(ticks.first(), 1.0);
  QCOMPARE(chart.xAxis->tickVectorLabels().first(), QStringLiteral("r1"));
  const double step = ticks[1] - ticks[0];
  QVERIFY(step == 10000 || step == 20000 || step == 50000 || step == 5000);
}

void ChannelChartTest::dropPassesLocalFilesOn() {
  ChannelChart chart;
  QSignalSpy dropped(&chart, &ChannelChart::FilesDropped);
  QMimeData mime;
  mime.setUrls({QUrl(QStringLiteral("https://example.org/x.kss")), QUrl::fromLocalFile(QStringLiteral("/logs/a b.kss")),
                QUrl::fromEncoded("file:///logs/lat%E9.kss")});

  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &drop);
  QCOMPARE(dropped.count(), 1);
  // As the file system's bytes: a name that is no UTF-8 keeps them.
  QCOMPARE(dropped.at(0).at(0).value<QByteArrayList>(), QByteArrayList({"/logs/a b.kss", "/logs/lat\xe9.kss"}));

  // Text without files is no drop.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  textEnter.ignore();
  QApplication::sendEvent(&chart, &textEnter);
  QVERIFY(!textEnter.isAccepted());
}

// View → By Record Number: the axis counts records, whatever the rows' own labels say.
void ChannelChartTest::recordAxisIsLabelledWithRecordNumbers() {
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  ChannelChart::Series series = Rows(3);
  series.times = std::make_shared<const Times>(Times{100, 110, 120});
  chart.SetSeries(series);
  chart.SetAxis(ChannelChart::Axis::RecordNumber);
  chart.replot();
  QCOMPARE(chart.xAxis->tickVectorLabels(), QVector<QString>({"1", "2", "3"}));

  // Rows without times on the reception-time view keep their own labels.
  chart.SetAxis(ChannelChart::Axis::ReceptionTime);
  chart.SetSeries(Rows(3));
  chart.replot();
  QCOMPARE(chart.xAxis->tickVectorLabels(), QVector<QString>({"r1", "r2", "r3"}));
}

// The value axis and a point's tip say what they show: the channel and its
// unit, never a lone unit sign.
void ChannelChartTest::valueAxisLabel_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("tipValue");  // the last line of record 3's tip
  QTest::newRow("volts") << "+10V Battery Bus   " << "V" << "+10V Battery Bus (V)" << "30.00 V";
  QTest::newRow("degrees") << "Base Temp          " << QString::fromUtf8("\xC2\xB0" "C")
                           << QString::fromUtf8("Base Temp (\xC2\xB0" "C)") << QString::fromUtf8("30.00 \xC2\xB0" "C");
  QTest::newRow("no unit") << "TX Power           " << "-" << "TX Power" << "30.00";
}
void ChannelChartTest::valueAxisLabel() {
  QFETCH(QString, name);
  QFETCH(QString, unit);
  QFETCH(QString, label);
  ChannelChart chart;
  ChannelChart::Series series = Rows(3);
  series.name = name;
  series.unit = unit;
  chart.SetSeries(series);
  QCOMPARE(chart.yAxis->label(), label);
  QFETCH(QString, tipValue);
  QCOMPARE(chart.PointText(3).section(u'\n', -1), tipValue);
}

// An exported chart names the channel, the log and the span of the records
// it shows, and its time axis carries dates; the window's chart stays as it was.
void ChannelChartTest::exportViewCarriesTheContext_data() {
  constexpr double kStart = 1206800400;  // 2008-03-29 14:20:00 UTC
  QTest::addColumn<Times>("times");
  QTest::addColumn<int>("axis");
  QTest::addColumn<QString>("subtitle");
  QTest::newRow("by time") << Times{kStart, kStart + 10, kStart + 20} << int(ChannelChart::Axis::ReceptionTime)
                           << "pass.kss: records 1 to 3, 2008-03-29 14:20:00 to 14:20:20 UTC";
  QTest::newRow("by record") << Times{kStart, kStart + 10, kStart + 20} << int(ChannelChart::Axis::RecordNumber)
                             << "pass.kss: records 1 to 3, 2008-03-29 14:20:00 to 14:20:20 UTC";
  QTest::newRow("over midnight") << Times{kStart + 34000, kStart + 34860, kStart + 35400}
                                 << int(ChannelChart::Axis::ReceptionTime)
                                 << "pass.kss: records 1 to 3, 2008-03-29 23:46:40 to 2008-03-30 00:10:00 UTC";
  QTest::newRow("no times") << Times{} << int(ChannelChart::Axis::ReceptionTime) << "pass.kss: records 1 to 3";
}
void ChannelChartTest::exportViewCarriesTheContext() {
  QFETCH(Times, times);
  QFETCH(int, axis);
  QFETCH(QString, subtitle);
  ChannelChart chart;
  QVERIFY(ShowOnScreen(chart));
  ChannelChart::Series series = Rows(3);
  series.name = QStringLiteral("+10V Battery Bus   ");
  if (!times.empty()) series.times = std::make_shared<const Times>(times);
  chart.SetSeries(series);
  chart.SetAxis(static_cast<ChannelChart::Axis>(axis));
  chart.replot();
  const QVector<QString> windowLabels = chart.xAxis->tickVectorLabels();
  const int windowElements = chart.plotLayout()->elementCount();
  {
    const ChannelChart::ExportView view(chart, QStringLiteral("pass.kss"));
    QCOMPARE(view.Title(), QStringLiteral("+10V Battery Bus (V)"));
    QCOMPARE(view.Subtitle(), subtitle);
    chart.replot();
    QVERIFY(chart.plotLayout()->elementCount() > windowElements);  // the title and the subtitle
    QVERIFY(!chart.xAxis->label().isEmpty());
    if (static_cast<ChannelChart::Axis>(axis) == ChannelChart::Axis::ReceptionTime && !times.empty()) {
      QVERIFY2(chart.xAxis->tickVectorLabels().first().contains(QStringLiteral("2008-03-29")),
               qPrintable(chart.xAxis->tickVectorLabels().first()));
    }
  }
  chart.replot();
  QCOMPARE(chart.plotLayout()->elementCount(), windowElements);
  QCOMPARE(chart.xAxis->tickVectorLabels(), windowLabels);
  QCOMPARE(chart.xAxis->label(), QString());
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ChannelChartTest)
#include "channel_chart_test.moc"
