// The channel chart: its series, what the mouse does on it, and drops.

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/row_label_ticker.h"

Q_DECLARE_METATYPE(std::vector<double>)

namespace kvt::ui {
namespace {

QString Label(int row) { return QStringLiteral("r%1").arg(row); }

// `rows` rows: value 10 * row, label "r<row>", in volts.
ChannelChart::Series Rows(int rows) {
  ChannelChart::Series series;
  for (int row = 1; row <= rows; ++row) series.values.push_back(10.0 * row);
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
  return {qRound(chart.xAxis->coordToPixel(row)), qRound(chart.yAxis->coordToPixel(chart.Value(row)))};
}

}  // namespace

class ChannelChartTest : public QObject {
  Q_OBJECT

 private slots:
  void seriesReplacesTheRows();
  void appendedRowsAreDrawnAsTheWholeSeries_data();
  void appendedRowsAreDrawnAsTheWholeSeries();
  void appendedRowsKeepAZoomedView();
  void hoverAndClickFindTheNearestPoint();
  void dragPansAndDoubleClickResets();
  void doubleClickOnAPointOnlyResets();
  void markerShowsTheMarkedRow();
  void emptyChartSaysHowToLoad();
  void wheelZoomsTheRowAxis();
  void labelsAreThinnedToFit();
  void dropPassesLocalFilesOn();
};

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
  QCOMPARE(chart.graph(0)->dataCount(), 0);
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
  first.values.resize(static_cast<std::size_t>(firstRows));
  grown.SetSeries(first);
  for (int row = firstRows + 1; row <= rows; row += 2) {
    std::vector<double> more{all.values[row - 1]};
    if (row + 1 <= rows) more.push_back(all.values[row]);
    grown.AppendRows(more);
  }

  QCOMPARE(grown.RowCount(), rows);
  QCOMPARE(grown.ShownAxis(), whole.ShownAxis());
  QCOMPARE(grown.graph(0)->dataCount(), whole.graph(0)->dataCount());
  for (int i = 0; i < whole.graph(0)->dataCount(); ++i) {
    const QCPGraphData& a = *(grown.graph(0)->data()->at(i));
    const QCPGraphData& b = *(whole.graph(0)->data()->at(i));
    QCOMPARE(a.key, b.key);
    QVERIFY2(a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)), qPrintable(QString::number(i)));
  }
  QCOMPARE(grown.xAxis->range(), whole.xAxis->range());  // all rows show
  QCOMPARE(grown.yAxis->range(), whole.yAxis->range());
}

void ChannelChartTest::appendedRowsKeepAZoomedView() {
  ChannelChart chart;
  Fill(chart, 10);
  chart.xAxis->setRange(2.5, 5.5);
  chart.AppendRows({110, 120});
  QCOMPARE(chart.RowCount(), 12);
  QCOMPARE(chart.xAxis->range(), QCPRange(2.5, 5.5));
  QCOMPARE(chart.Value(12), 120.0);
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

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ChannelChartTest)
#include "channel_chart_test.moc"
