// The channel chart: its series, what the mouse does on it, and drops.

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "ui/channel_chart.h"
#include "ui/row_label_ticker.h"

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

QPoint PointOf(const ChannelChart& chart, int row) {
  return {qRound(chart.xAxis->coordToPixel(row)), qRound(chart.yAxis->coordToPixel(chart.Value(row)))};
}

}  // namespace

class ChannelChartTest : public QObject {
  Q_OBJECT

 private slots:
  void seriesReplacesTheRows();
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

void ChannelChartTest::hoverAndClickFindTheNearestPoint() {
  ChannelChart chart;
  chart.resize(600, 240);
  chart.show();
  QVERIFY(QTest::qWaitForWindowExposed(&chart));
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
  chart.resize(600, 240);
  chart.show();
  QVERIFY(QTest::qWaitForWindowExposed(&chart));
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
  chart.resize(600, 240);
  chart.show();
  QVERIFY(QTest::qWaitForWindowExposed(&chart));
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
  chart.resize(600, 240);
  chart.show();
  QVERIFY(QTest::qWaitForWindowExposed(&chart));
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
  chart.resize(600, 240);
  chart.show();
  QVERIFY(QTest::qWaitForWindowExposed(&chart));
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
