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

// A shown chart of `rows` rows: value 10 * row, label "r<row>".
void Fill(ChannelChart& chart, int rows) {
  std::vector<double> values(static_cast<std::size_t>(rows));
  for (int row = 1; row <= rows; ++row) values[static_cast<std::size_t>(row - 1)] = 10.0 * row;
  chart.SetSeries(std::move(values), Label);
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

  chart.SetSeries({}, Label);
  QCOMPARE(chart.RowCount(), 0);
  QCOMPARE(chart.graph(0)->dataCount(), 0);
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
  QCOMPARE(chart.PointText(3), QStringLiteral("r3: 30.00"));

  QSignalSpy clicked(&chart, &ChannelChart::RowClicked);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, third);
  QCOMPARE(clicked.count(), 1);
  QCOMPARE(clicked.at(0).at(0).toInt(), 3);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, third + QPoint(0, 40));
  QCOMPARE(clicked.count(), 1);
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
  chart.SetSeries(std::vector<double>(100000, 1.0), [&labelsAsked](int row) {
    ++labelsAsked;
    return Label(row);
  });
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
  mime.setUrls({QUrl(QStringLiteral("https://example.org/x.kss")), QUrl::fromLocalFile(QStringLiteral("/logs/a.kss")),
                QUrl::fromLocalFile(QStringLiteral("/logs/b.kss"))});

  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &drop);
  QCOMPARE(dropped.count(), 1);
  QCOMPARE(dropped.at(0).at(0).toStringList(), QStringList({QStringLiteral("/logs/a.kss"), QStringLiteral("/logs/b.kss")}));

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
