// The window on the screen it is given. The same tests run on an ordinary
// screen, on a large one at 144 dpi, and on a small one (1366 x 768 at
// 150 %) where the layout does not fit at its full size (see
// CMakeLists.txt): the window fits the screen's free area, its controls keep
// their relative places, and every text it shows is whole.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <cstdlib>

#include "decoder/station_log.h"
#include "tests/ui/window_fixtures.h"
#include "ui/twips.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/fitted_font.h"
#include "ui/widgets/text_box.h"
#include "ui/window/main_window.h"
#include "ui/window/reception_status.h"

namespace kvt::ui {
namespace {

using namespace testing;

// Where the layout does not fit the screen, the test run says so.
bool ScaledDownExpected() { return std::getenv("KVT_EXPECT_SCALED") != nullptr; }

// Records with the widest texts the boxes show: times to the millisecond,
// the largest values, EDAC and status bytes, and a record before any timestamp.
Bytes WideRecordsLog() {
  return fixtures::TelemetryFrame(8, 0x00, 0x00, {0, 0, 0, 0, 0, 0, 0}) +
         fixtures::TimestampFrame(kvt::ReceptionText(1206800404902)) +
         fixtures::TelemetryFrame(65535, 0xDD, 0xDD, {255, 255, 0, 255, 255, 255, 255}) +
         fixtures::TimestampFrame(kvt::ReceptionText(1206800409888)) +
         fixtures::TelemetryFrame(56797, 0xBD, 0xDB, {0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD});
}

QString Text(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Where a line edit draws its cursor now.
QRect CursorPlace(const QLineEdit* box) { return box->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

// A line edit shows its text whole when it need not scroll to show the end:
// with the cursor at the end the text still starts where it starts.
bool ShowsWhole(QLineEdit* box) {
  const int end = static_cast<int>(box->text().size());
  box->setCursorPosition(0);
  box->grab();  // the box works out its scrolling as it paints
  const int start = CursorPlace(box).center().x();
  box->setCursorPosition(end);
  box->grab();
  const int width = CursorPlace(box).center().x() - start;
  box->setCursorPosition(0);
  box->grab();
  return width >= QFontMetrics(box->font()).horizontalAdvance(box->text()) - 1;
}

QString Problems(const MainWindow& window) {
  QStringList problems;
  for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
    if (!box->text().isEmpty() && !ShowsWhole(box)) problems << box->objectName() + QStringLiteral(": ") + box->text();
  }
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (qobject_cast<CounterBox*>(label) || label->text().isEmpty()) continue;
    if (label->sizeHint().width() > label->width()) problems << label->objectName() + QStringLiteral(": ") + label->text();
  }
  for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
    if (QFontMetrics(frame->font()).horizontalAdvance(frame->title()) > frame->width() - 20) {
      problems << frame->objectName() + QStringLiteral(": ") + frame->title();
    }
  }
  const auto* counter = Find<CounterBox>(window, kCounterBox);
  const QRect room = counter->contentsRect();
  const QFontMetrics metrics(counter->font());
  const int lines = static_cast<int>(counter->text().count(u'\n')) + 1;
  if (TextWidth(counter->font(), counter->text()) > room.width() || lines * metrics.lineSpacing() > room.height()) {
    problems << QStringLiteral("Text2: ") + counter->Text();
  }
  if (window.menuBar()->sizeHint().width() > window.menuBar()->width()) problems << QStringLiteral("menu bar");
  // The value axis's label (turned upright) is read whole beside the chart.
  auto* chart = Find<ChannelChart>(window, kChart);
  chart->replot();
  const QString valueLabel = chart->yAxis->label();
  if (chart->RowCount() > 0 && (valueLabel.size() < 2 || QFontMetrics(chart->yAxis->labelFont()).horizontalAdvance(valueLabel) > chart->axisRect()->height())) {
    problems << QStringLiteral("MSChart1: ") + valueLabel;
  }
  return problems.join(QStringLiteral("; "));
}

}  // namespace

class WindowScreensTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void windowFitsTheScreen();
  void controlsKeepTheirRelativePlaces();
  void textsAreWhole_data();
  void textsAreWhole();
  void counterIsWholeForAnyCount_data();
  void counterIsWholeForAnyCount();
  void clickingTheTimestampLeavesItWhole();
  void thumbLeavesTheTrackRoomToMove();
  void receptionStatusIsWhole();
};

void WindowScreensTest::windowFitsTheScreen() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(50);
  const QRect available = window.screen()->availableGeometry();
  const QString where = Text(window.frameGeometry()) + QStringLiteral(" on ") + Text(available);
  QVERIFY2(available.contains(window.frameGeometry()), qPrintable(where));
  if (ScaledDownExpected()) {
    QVERIFY(window.LayoutScale() < 1.0);
    QVERIFY(window.LayoutScale() > 0.7);  // no smaller than it must
  } else {
    QCOMPARE(window.LayoutScale(), 1.0);
    QCOMPARE(window.centralWidget()->size(), TwipsSize(11415, 7710));
  }
  // Centred in the free area (as far as the frame assumed before the window showed lets it).
  QVERIFY2(std::abs(window.frameGeometry().center().x() - available.center().x()) <= 8, qPrintable(where));
  QVERIFY2(std::abs(window.frameGeometry().center().y() - available.center().y()) <= 20, qPrintable(where));
}

void WindowScreensTest::controlsKeepTheirRelativePlaces() {
  MainWindow window;
  const QSize client = window.centralWidget()->size();
  const struct {
    const char* name;
    QRect twips;  // in the client area
  } controls[] = {
      {kChartFrame, {120, 3240, 11175, 3975}}, {kStatus2Frame, {7920, 600, 3375, 2535}}, {kRecordScrollBar, {9480, 120, 975, 255}},
      {kCommentBox, {120, 7320, 2055, 285}},
  };
  for (const auto& control : controls) {
    const QRect placed = Find<QWidget>(window, QLatin1String(control.name))->geometry();
    QVERIFY2(std::abs(placed.x() - control.twips.x() * client.width() / 11415) <= 1, control.name);
    QVERIFY2(std::abs(placed.y() - control.twips.y() * client.height() / 7710) <= 1, control.name);
    QVERIFY2(std::abs(placed.width() - control.twips.width() * client.width() / 11415) <= 1, control.name);
    QVERIFY2(std::abs(placed.height() - control.twips.height() * client.height() / 7710) <= 1, control.name);
  }
}

void WindowScreensTest::textsAreWhole_data() {
  QTest::addColumn<QString>("log");  // "" for the wide records
  QTest::addColumn<int>("record");
  QTest::newRow("sample, record 120") << QStringLiteral(KVT_TEST_DATA "/../samples/pass.kss") << 120;
  QTest::newRow("no timestamp") << QString() << 1;
  QTest::newRow("largest values") << QString() << 2;
  QTest::newRow("wide hex digits") << QString() << 3;
}

void WindowScreensTest::textsAreWhole() {
  QFETCH(QString, log);
  QFETCH(int, record);
  // A copy: the reports go beside it.
  const LogFile copy("pass.kss", log.isEmpty() ? WideRecordsLog() : fixtures::BytesOf(fixtures::ReadFile(log.toStdString())));
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.OpenLog(copy.Raw());
  QVERIFY(window.RecordCount() >= record);
  Find<QScrollBar>(window, kRecordScrollBar)->setValue(record);
  for (int channel = 0; channel < 7; ++channel) {
    Find<QWidget>(window, Indexed(kChannelOption, channel))->setFocus();
    QTest::mouseClick(Find<QWidget>(window, Indexed(kChannelOption, channel)), Qt::LeftButton);
    const QString problems = Problems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
  }
}

void WindowScreensTest::counterIsWholeForAnyCount_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("count");
  QTest::newRow("3 / 17") << 3 << 17;
  QTest::newRow("120 / 120") << 120 << 120;
  QTest::newRow("1 / 200000") << 1 << 200000;
  QTest::newRow("93551 / 200000") << 93551 << 200000;
  QTest::newRow("99999999 / 99999999") << 99999999 << 99999999;
}

void WindowScreensTest::counterIsWholeForAnyCount() {
  QFETCH(int, value);
  QFETCH(int, count);
  MainWindow window;
  auto* counter = Find<CounterBox>(window, kCounterBox);
  counter->Show(value, count);
  QCOMPARE(counter->Text(), QStringLiteral("#%1 / %2").arg(value).arg(count));
  QVERIFY2(Problems(window).isEmpty(), qPrintable(Problems(window)));
  // In the top bar, clear of the scroll bar, and readable.
  const QRect placed = counter->geometry();
  QVERIFY(window.centralWidget()->rect().contains(placed));
  QVERIFY(!placed.intersects(Find<QWidget>(window, kRecordScrollBar)->geometry()));
  QVERIFY(placed.bottom() < Find<QWidget>(window, kTopBarRule)->y());
  QVERIFY(counter->font().pointSizeF() >= 6.5 * window.LayoutScale());
}

void WindowScreensTest::clickingTheTimestampLeavesItWhole() {
  const LogFile wide("wide.kss", WideRecordsLog());
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.OpenLog(wide.Raw());
  Find<QScrollBar>(window, kRecordScrollBar)->setValue(3);
  auto* timestamp = Find<QLineEdit>(window, kTimestampBox);
  QCOMPARE(timestamp->text(), QStringLiteral("2008-03-29 14:20:09.888 UTC"));
  const QRect start = (timestamp->setCursorPosition(0), timestamp->grab(), CursorPlace(timestamp));
  QTest::mouseClick(timestamp, Qt::LeftButton, {}, QPoint(timestamp->width() - 3, timestamp->height() / 2));
  timestamp->grab();
  QCOMPARE(timestamp->cursorPosition(), static_cast<int>(timestamp->text().size()));
  timestamp->setCursorPosition(0);
  timestamp->grab();
  QCOMPARE(CursorPlace(timestamp), start);
  QVERIFY(ShowsWhole(timestamp));
}

void WindowScreensTest::thumbLeavesTheTrackRoomToMove() {
  const LogFile log("untimed.kss", UntimedLog(120));
  MainWindow window;
  window.OpenLog(log.Raw());
  auto* bar = Find<QScrollBar>(window, kRecordScrollBar);
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  QVERIFY2(thumb.width() * 3 <= groove.width(), qPrintable(QStringLiteral("thumb %1 of %2").arg(thumb.width()).arg(groove.width())));
  QVERIFY(thumb.width() >= 6);  // still there to be taken
}

void WindowScreensTest::receptionStatusIsWhole() {
  // A usual status shows whole in its most detailed form; the longest it
  // gets (a long host name and failure, large counts, sharing) in its shortest.
  ReceptionStatus usual;
  usual.link = kvt::LinkState::Connected;
  usual.host = QStringLiteral("localhost");
  usual.port = QStringLiteral("8001");
  usual.frames = 1234;
  usual.telemetry = 1200;
  usual.shared = kvt::ShareCounts{1190, 10, 0, 0};
  ReceptionStatus longest;
  longest.link = kvt::LinkState::Waiting;
  longest.host = QStringLiteral("modem.station.example.org");
  longest.port = QStringLiteral("65535");
  longest.lastFailure = QStringLiteral("Temporary failure in name resolution");
  longest.retryIn = std::chrono::seconds(30);
  longest.frames = 9999999;
  longest.telemetry = 9999999;
  longest.shared = kvt::ShareCounts{9999999, 999999, 999999, 0};
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* pathBox = Find<TextBox>(window, kPathBox);
  for (const ReceptionStatus* status : {&usual, &longest}) {
    const QStringList texts = ReceptionStatusTexts(*status);
    pathBox->ShowFirstFitting(texts, 0.85);
    QCOMPARE(pathBox->text(), status == &usual ? texts.first() : texts.last());
    const QString problems = Problems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
  }
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::WindowScreensTest)
#include "window_screens_test.moc"
