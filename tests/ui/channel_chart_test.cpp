// The channel chart: its data grid, what the mouse does on it, and drops.

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "ui/channel_chart.h"
#include "ui/row_label_ticker.h"

namespace kvt::ui {
namespace {

// A shown chart of `rows` rows: value 10 * row, label "r<row>".
void Fill(ChannelChart& chart, int rows) {
  chart.SetRowCount(rows);
  for (int row = 1; row <= rows; ++row) {
    chart.SetRow(row);
    chart.SetColumn(1);
    chart.SetData(QString::number(10 * row));
    chart.SetRowLabel(QStringLiteral("r%1").arg(row));
  }
  chart.Refresh();
  chart.replot();
}

QPoint PointOf(const ChannelChart& chart, int row) {
  return {qRound(chart.xAxis->coordToPixel(row)), qRound(chart.yAxis->coordToPixel(chart.Value(row)))};
}

}  // namespace

class ChannelChartTest : public QObject {
  Q_OBJECT

 private slots:
  void cellValueIsReadFromText_data();
  void cellValueIsReadFromText();
  void rowCountResetsTheGrid();
  void onlyTheCurrentCellOfColumnOneIsSet();
  void hoverAndClickFindTheNearestPoint();
  void dragPansAndDoubleClickResets();
  void wheelZoomsTheRowAxis();
  void labelsAreThinnedToFit();
  void dropPassesLocalFilesOn();
};

void ChannelChartTest::cellValueIsReadFromText_data() {
  QTest::addColumn<QString>("mark");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::newRow("point") << "." << "8.165" << 8.165;
  QTest::newRow("comma") << "," << "8,165" << 8.165;
  QTest::newRow("full precision") << "." << "3.2350000000000003" << 3.2350000000000003;
  QTest::newRow("negative whole") << "," << "-63" << -63.0;
  QTest::newRow("exponent") << "." << "1e-05" << 1e-05;
  QTest::newRow("no number") << "." << "abc" << 0.0;
}

void ChannelChartTest::cellValueIsReadFromText() {
  QFETCH(QString, mark);
  QFETCH(QString, text);
  QFETCH(double, value);
  ChannelChart chart;
  chart.SetDecimalMark(mark);
  chart.SetRowCount(1);
  chart.SetRow(1);
  chart.SetColumn(1);
  chart.SetData(text);
  QCOMPARE(chart.Value(1), value);
}

void ChannelChartTest::rowCountResetsTheGrid() {
  ChannelChart chart;
  Fill(chart, 3);
  chart.SetRowCount(2);
  QCOMPARE(chart.RowCount(), 2);
  QCOMPARE(chart.Value(1), 0.0);
  QCOMPARE(chart.RowLabel(1), QString());
  chart.SetRowCount(0);
  chart.Refresh();
  QCOMPARE(chart.RowCount(), 0);
  QCOMPARE(chart.graph(0)->dataCount(), 0);
}

void ChannelChartTest::onlyTheCurrentCellOfColumnOneIsSet() {
  ChannelChart chart;
  chart.SetRowCount(2);
  chart.SetRow(3);  // no such row
  chart.SetColumn(1);
  chart.SetData(QStringLiteral("5"));
  chart.SetRow(2);
  chart.SetColumn(2);  // no such column
  chart.SetData(QStringLiteral("5"));
  QCOMPARE(chart.Value(1), 0.0);
  QCOMPARE(chart.Value(2), 0.0);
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
  Fill(chart, 100000);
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
