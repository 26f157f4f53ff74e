// The main window: its controls as laid out, the record view after a load,
// scrolling and the keyboard, choosing a channel, the chart's marker and
// time axis, and loads that end early or hold nothing.

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "decoder/station_log.h"
#include "tests/ui/window_fixtures.h"
#include "ui/twips.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/lamp.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

using namespace testing;

// Expected colours: green for a set status bit, red for a clear one once a record is shown, yellow
// for the value box of the charted channel and white for the other value boxes.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 192);
const QColor kWhite(255, 255, 255);

// 2008-03-29 14:22:31 UTC, in milliseconds since 1970.
constexpr std::int64_t kPassStart = 1206800551000;
// One day in milliseconds (24 × 60 × 60 × 1000), so reception times can be spread over several
// days.
constexpr std::int64_t kDay = 86400000;

// Looks up the lamp named by the array name and index k, and returns the colour it is filled with.
QColor LampColour(const QObject& window, const char* array, int k) {
  return Find<Lamp>(window, Indexed(array, k))->FillColor();
}

// The Base palette role is a line edit's background, so this shows which value box is highlighted.
QColor BoxBackground(const QObject& window, const QString& name) {
  return Find<QLineEdit>(window, name)->palette().color(QPalette::Base);
}

ChannelChart* Chart(const QObject& window) { return Find<ChannelChart>(window, kChart); }

QScrollBar* ScrollBar(const QObject& window) { return Find<QScrollBar>(window, kRecordScrollBar); }

// One telemetry frame under a timestamp frame of its own for each time;
// channel 0's byte counts the frames.
Bytes TimedLog(const std::vector<std::int64_t>& receptionTimes) {
  // n starts at 0 and is raised before each frame, so the k-th telemetry frame carries k in
  // channel 0. As a single byte, it would wrap after 255 frames.
  Bytes log;
  std::uint8_t n = 0;
  for (const std::int64_t time : receptionTimes) {
    ++n;
    // The timestamp frame is appended before its telemetry frame, so each record follows the time
    // it belongs to.
    log = log + fixtures::TimestampFrame(kvt::ReceptionText(time)) + fixtures::TelemetryFrame(n, 0, 0, {n, 0, 0, 0, 0, 0, 0});
  }
  return log;
}

}  // namespace

// Each private slot runs as one QtTest test, and a slot ending in _data supplies the rows for the
// slot of the same name. folder_ and config_ live for the whole test object, so every window built
// here shares them.
class MainWindowTest : public QObject {
  Q_OBJECT

  // The windows of these tests keep their settings here.
  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void layoutPlacesEveryKindOfControl_data();
  void layoutPlacesEveryKindOfControl();
  void windowOpensEmpty();
  void loadShowsTheFirstRecord();
  void valuesUseTheLocaleDecimalMark();
  void recordBoxesCannotBeTypedInto();
  void scrollingShowsOtherRecords();
  void keysStepThroughTheRecords_data();
  void keysStepThroughTheRecords();
  void keysInTheCommentBoxAreText();
  void choosingAChannelHighlightsAndChartsIt();
  void rowsWithoutTimestampAreNumbered();
  void clickingAPointShowsItsRecord();
  void markerFollowsTheScrollBar();
  void timedRecordsArePlacedByReceptionTime();
  void viewMenuSwitchesTheAxis();
  void anotherChannelKeepsTheZoomedTime();
  void dateShowsWhenTheLogSpansDays();
  void noKissFileShowsWhatTheLoadStored();
  void emptyLogShowsEmptySlotOne();
  void chartEmptiesWhenALoadStarts();
  void channelChosenDuringALoadChartsTheRecordsSoFar();
  void secondLoadIsRefusedWhileOneRuns();
};

// One row per kind of control, with indexed controls tested through a single index each.
// Rectangles are in twips, relative to the parent widget, because geometry() reports positions
// that way.
void MainWindowTest::layoutPlacesEveryKindOfControl_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");  // x, y, width, height in the client area or the holding frame
  QTest::addColumn<bool>("widened");  // takes free room to its right
  const struct {
    QString name;
    QRect twips;
    bool widened;
  } rows[] = {
      {kTimestampBox, {120, 120, 2415, 285}, true},   {kRouteBox, {2640, 120, 1695, 285}, true},
      {kHexDumpBox, {4440, 120, 4935, 285}, true},    {kRecordScrollBar, {9480, 120, 975, 255}, false},
      {kCounterBox, {10680, 120, 735, 285}, false},   {kTelemetryFrame, {120, 600, 3975, 2535}, false},
      {Indexed(kChannelOption, 6), {240, 1800, 255, 255}, false}, {Indexed(kChannelLabel, 3), {480, 1080, 1935, 255}, false},
      {Indexed(kValueBox, 0), {2520, 360, 735, 285}, false},  {Indexed(kUnitLabel, 6), {3360, 1800, 375, 255}, false},
      {kEdacLabel, {240, 2160, 1095, 255}, false},  {kEdacBox, {2520, 2160, 735, 285}, false},
      {kStatus1Frame, {4320, 600, 3375, 2535}, false}, {Indexed(kStatus1Lamp, 7), {120, 2040, 375, 135}, false},
      {Indexed(kStatus1Label, 7), {960, 2040, 1935, 255}, false}, {kStatus2Frame, {7920, 600, 3375, 2535}, false},
      {Indexed(kStatus2Lamp, 0), {240, 360, 375, 135}, false},  {Indexed(kStatus2Label, 0), {1080, 360, 1815, 255}, false},
      {kChartFrame, {120, 3240, 11175, 3975}, false}, {kChart, {120, 240, 10935, 3615}, false},
      {kCommentBox, {120, 7320, 2055, 285}, false},   {kPathBox, {2280, 7320, 9015, 285}, false},
  };
  // Each row is named after the control's object name, so a failing row says which control is out
  // of place.
  for (const auto& row : rows) QTest::newRow(qPrintable(row.name)) << row.name << row.twips << row.widened;
}

void MainWindowTest::layoutPlacesEveryKindOfControl() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(bool, widened);
  MainWindow window;
  // The expected pixel rectangles are unscaled twips conversions, so they only hold when the
  // layout scale is 1.0.
  QCOMPARE(window.LayoutScale(), 1.0);  // the offscreen screen has room for the whole layout
  const QRect expected = TwipsRect(twips.x(), twips.y(), twips.width(), twips.height());
  const QRect placed = Find<QWidget>(window, name)->geometry();
  // A widened box keeps its origin and height and may grow by up to 105 twips. For example, the
  // timestamp box spans 120 to 2535 twips and the route box starts at 2640, so growing by 105
  // reaches the next control without passing it. The same holds for route to hex dump (4335 + 105
  // = 4440) and hex dump to scroll bar (9375 + 105 = 9480).
  if (!widened) {
    QCOMPARE(placed, expected);
  } else {
    QCOMPARE(placed.topLeft(), expected.topLeft());
    QCOMPARE(placed.height(), expected.height());
    QVERIFY(placed.width() > expected.width() && placed.width() <= expected.width() + TwipsToPixels(105));
  }
}

// Checks the window before any load: its title, its fixed size, empty boxes, unchecked options,
// unlit lamps and a disabled scroll bar.
void MainWindowTest::windowOpensEmpty() {
  const StartFolder firstStart;
  MainWindow window;
  QCOMPARE(window.objectName(), QLatin1String(kMainWindow));
  QCOMPARE(window.windowTitle(), QStringLiteral("  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder"));
  // The width is the chart frame's right edge plus the same margin (120 + 11175 + 120 = 11415).
  // The height is the bottom of the path box plus 105 (7320 + 285 + 105 = 7710).
  QCOMPARE(window.centralWidget()->size(), TwipsSize(11415, 7710));
  // No minimise or maximise button, and equal minimum and maximum sizes, together mean the window
  // cannot be resized.
  QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(window.minimumSize(), window.maximumSize());

  // QVERIFY2 prints the object name of any box that is not empty.
  for (QLineEdit* box : window.findChildren<QLineEdit*>()) QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
  QCOMPARE(CounterText(window), QString());
  for (QRadioButton* option : window.findChildren<QRadioButton*>()) QVERIFY(!option->isChecked());
  for (const Lamp* lamp : window.findChildren<Lamp*>()) QCOMPARE(lamp->FillColor(), QColor(Qt::black));
  // The scroll bar starts at 1, so record numbers are one-based even before a load.
  QVERIFY(!ScrollBar(window)->isEnabled());
  QCOMPARE(ScrollBar(window)->minimum(), 1);
  QCOMPARE(ScrollBar(window)->value(), 1);
  QVERIFY(Chart(window)->EmptyText().contains(QStringLiteral("Open")));  // the empty chart says how to load a log

  // Labels from the channel and status bit tables.
  QCOMPARE(Find<QLabel>(window, Indexed(kChannelLabel, 1))->text(), QStringLiteral("Battery Out Current"));
  QCOMPARE(Find<QLabel>(window, Indexed(kUnitLabel, 2))->text(), QStringLiteral("°C"));
  QCOMPARE(Find<QLabel>(window, Indexed(kStatus1Label, 0))->text(), QStringLiteral("Time Out"));
  QCOMPARE(Find<QLabel>(window, Indexed(kStatus1Label, 7))->text(), QStringLiteral("RX Channel selected"));
  QCOMPARE(Find<QLabel>(window, Indexed(kStatus2Label, 7))->text(), QStringLiteral("TLM in progress"));
  QCOMPARE(Find<QLabel>(window, kEdacLabel)->text(), QStringLiteral("EDAC:"));
  QCOMPARE(Find<QGroupBox>(window, kStatus1Frame)->title(), QStringLiteral("Status 1"));
  // The comment box is the only box the user may edit; the read-only boxes are checked in
  // recordBoxesCannotBeTypedInto.
  QVERIFY(!Find<QLineEdit>(window, kCommentBox)->isReadOnly());
  QCOMPARE(Find<QLineEdit>(window, kTimestampBox)->palette().color(QPalette::Text), QColor(0, 0, 192));
  QVERIFY(Find<QLineEdit>(window, kCommentBox)->font().bold());
  QCOMPARE(Find<QWidget>(window, kChart)->toolTip(), QStringLiteral("graphical value"));
  QCOMPARE(Find<QWidget>(window, kCommentBox)->toolTip(), QStringLiteral("comments e.g. callsign"));
  QVERIFY(Find<QWidget>(window, kChart)->acceptDrops());
}

void MainWindowTest::loadShowsTheFirstRecord() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  // A finished load gives a result that tests true; secondLoadIsRefusedWhileOneRuns relies on a
  // refused load testing false.
  QVERIFY(window.LoadLog(log.Raw()));

  // Values of record 1, printed with two decimals each, in the order of the value boxes.
  const char* values[] = {"8.17", "72.80", "-29.00", "12.00", "3.24", "2.25", "0.50"};
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxText(window, Indexed(kValueBox, i)), QLatin1String(values[i]));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("258"));
  // Status 1 is 0x81: the top and bottom lamps are lit. Status 2 is 0x42.
  for (int k = 0; k < 8; ++k) {
    QCOMPARE(LampColour(window, kStatus1Lamp, k), (k == 0 || k == 7) ? kGreen : kRed);
    // Status 2 is 0x42 = 64 + 2, so bits 6 and 1 are set, and only lamps 1 and 6 are green.
    QCOMPARE(LampColour(window, kStatus2Lamp, k), (k == 1 || k == 6) ? kGreen : kRed);
  }
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("2008-03-29 14:22:31 UTC 145."));
  QCOMPARE(BoxText(window, kHexDumpBox),
           QStringLiteral("01 02 81 42 00 02 00 0A 00 C8 00 0C 00 64 00 32 00 09 "));
  QCOMPARE(BoxText(window, kRouteBox), QStringLiteral("ZVORIN -> RADIRO"));
  // The counter reads "#current / count".
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
  QVERIFY(ScrollBar(window)->isEnabled());
  QCOMPARE(ScrollBar(window)->maximum(), 3);
  QCOMPARE(QApplication::overrideCursor(), nullptr);  // the busy pointer is gone

  // Channel 0 is chosen and charted at the end of the load.
  QVERIFY(Find<QRadioButton>(window, Indexed(kChannelOption, 0))->isChecked());
  QCOMPARE(BoxBackground(window, Indexed(kValueBox, 0)), kYellow);
  QCOMPARE(BoxBackground(window, Indexed(kValueBox, 1)), kWhite);
  // The frame title is the channel name followed by its unit in brackets. There is one chart row
  // per record, and the empty-chart text clears once there are rows.
  QCOMPARE(Find<QGroupBox>(window, kChartFrame)->title(), QStringLiteral("+10V Battery Bus   [V]"));
  QCOMPARE(Chart(window)->RowCount(), 3);
  QCOMPARE(Chart(window)->EmptyText(), QString());
}

void MainWindowTest::valuesUseTheLocaleDecimalMark() {
  const LogFile log("pass.kss", ThreeRecordLog());
  // The locale is reset to C straight after the window is built and before the load. The comma in
  // the results therefore shows that the window uses the locale it was constructed under.
  // Resetting also keeps the remaining tests in the C locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  MainWindow window;
  QLocale::setDefault(QLocale::c());
  window.LoadLog(log.Raw());

  QCOMPARE(BoxText(window, Indexed(kValueBox, 0)), QStringLiteral("8,17"));
  QCOMPARE(BoxText(window, Indexed(kValueBox, 2)), QStringLiteral("-29,00"));
  // 2 × 0.0225 + 8.12 is about 8.165, which the box and the point text show rounded as 8,17.
  QCOMPARE(Chart(window)->Value(1), 2 * 0.0225 + 8.12);  // the chart holds the value itself, not its text
  QVERIFY(Chart(window)->PointText(1).contains(QStringLiteral("8,17 V")));
}

void MainWindowTest::recordBoxesCannotBeTypedInto() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  window.LoadLog(log.Raw());
  // Covers both ends of the value boxes and every other box that shows record data or the path.
  for (const QString& name :
       QStringList{Indexed(kValueBox, 0), Indexed(kValueBox, 6), kEdacBox, kHexDumpBox, kTimestampBox, kRouteBox, kPathBox}) {
    auto* box = Find<QLineEdit>(window, name);
    const QString before = box->text();
    QVERIFY2(box->isReadOnly(), qPrintable(name));
    // Typing digits and then Backspace would change the text of any writable box, whether or not
    // it started empty.
    QTest::keyClicks(box, QStringLiteral("3430999"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), before);
    box->selectAll();  // still selectable, and so copyable
    QCOMPARE(box->selectedText(), before);
  }
}

// Single and page steps both advance exactly one record, and a shorter reload clamps the position
// into the new range.
void MainWindowTest::scrollingShowsOtherRecords() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* scroll = ScrollBar(window);

  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(CounterText(window), QStringLiteral("#2 / 3"));
  QCOMPARE(BoxText(window, Indexed(kValueBox, 0)), QStringLiteral("8.12"));
  QCOMPARE(BoxText(window, Indexed(kValueBox, 2)), QStringLiteral("95.00"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("259"));
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("2008-03-29 14:22:36 UTC 145."));
  for (int k = 0; k < 8; ++k) QCOMPARE(LampColour(window, kStatus2Lamp, k), kGreen);

  scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);  // beside the thumb: one record too
  QCOMPARE(CounterText(window), QStringLiteral("#3 / 3"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("65535"));

  // A shorter log moves the value into the new range and the handler shows it.
  const LogFile shorter("short.kss", UntimedLog(2));
  window.LoadLog(shorter.Raw());
  QCOMPARE(scroll->value(), 2);
  QCOMPARE(CounterText(window), QStringLiteral("#2 / 2"));
  // UntimedLog's records carry their own record number in the EDAC box, which
  // keysStepThroughTheRecords also relies on.
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("2"));
}

// Rows run on a 25-record log. Right or Down step forward one record and Left or Up step back one.
// End and Home go to 25 and 1. Page keys move ten records (1 to 11 and back), clamped at the ends
// (20 goes to 25, and Left at 1 stays at 1). The focus is spread over boxes, options and the chart
// to show the keys step records whichever of these has it.
void MainWindowTest::keysStepThroughTheRecords_data() {
  QTest::addColumn<QString>("focus");  // where the focus is
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  const struct {
    QString focus;
    Qt::Key key;
    int from, to;
  } rows[] = {
      {kRecordScrollBar, Qt::Key_Right, 1, 2},  {Indexed(kValueBox, 3), Qt::Key_Down, 5, 6},   {kHexDumpBox, Qt::Key_Left, 5, 4},
      {Indexed(kChannelOption, 2), Qt::Key_Up, 5, 4},    {kTimestampBox, Qt::Key_End, 1, 25},  {kEdacBox, Qt::Key_Home, 25, 1},
      {kChart, Qt::Key_PageDown, 1, 11}, {kPathBox, Qt::Key_PageUp, 11, 1}, {kPathBox, Qt::Key_PageDown, 20, 25},
      {Indexed(kChannelOption, 0), Qt::Key_Left, 1, 1},
  };
  for (const auto& row : rows) {
    // The row name joins the focus, the key code and the start record, so every row has a distinct
    // name.
    QTest::addRow("%s %d from %d", qPrintable(row.focus), int(row.key), row.from)
        << row.focus << int(row.key) << row.from << row.to;
  }
}

void MainWindowTest::keysStepThroughTheRecords() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, from);
  QFETCH(int, to);
  const LogFile log("untimed.kss", UntimedLog(25));
  MainWindow window;
  window.LoadLog(log.Raw());
  // setValue alone moves the view to the start record; the checks after the key press confirm that
  // the counter and EDAC follow the scroll bar.
  ScrollBar(window)->setValue(from);
  QTest::keyClick(Find<QWidget>(window, focus), Qt::Key(key));
  QCOMPARE(ScrollBar(window)->value(), to);
  QCOMPARE(CounterText(window), QStringLiteral("#%1 / 25").arg(to));
  QCOMPARE(BoxText(window, kEdacBox), QString::number(to));
}

void MainWindowTest::keysInTheCommentBoxAreText() {
  const LogFile log("untimed.kss", UntimedLog(5));
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* comment = Find<QLineEdit>(window, kCommentBox);
  comment->setText(QStringLiteral("AB1CD"));
  // Puts the cursor after the last of the five characters, so Left, End and Home each move it
  // within the text.
  comment->setCursorPosition(5);
  QTest::keyClick(comment, Qt::Key_Left);
  QTest::keyClick(comment, Qt::Key_End);
  QTest::keyClick(comment, Qt::Key_Home);
  QCOMPARE(comment->cursorPosition(), 0);
  // Record 1 is still shown, so none of these three keys stepped through records.
  QCOMPARE(ScrollBar(window)->value(), 1);
  // Before a load has ended there is nothing to step through.
  MainWindow fresh;
  QTest::keyClick(Find<QWidget>(fresh, kHexDumpBox), Qt::Key_Right);
  QCOMPARE(ScrollBar(fresh)->value(), 1);
}

void MainWindowTest::choosingAChannelHighlightsAndChartsIt() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  window.LoadLog(log.Raw());

  QTest::mouseClick(Find<QRadioButton>(window, Indexed(kChannelOption, 2)), Qt::LeftButton);
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxBackground(window, Indexed(kValueBox, i)), i == 2 ? kYellow : kWhite);
  QCOMPARE(Find<QGroupBox>(window, kChartFrame)->title(), QStringLiteral("Base Temp          [°C]"));
  const auto* chart = Chart(window);
  QCOMPARE(chart->RowCount(), 3);
  // 95 − 200 × 0.62 = −29, the same as value box 2 for record 1. For record 3, 95 − 255 × 0.62 =
  // −63.1, which the point text shows as −63.10 °C.
  QCOMPARE(chart->Value(1), 95 - 200 * 0.62);
  QCOMPARE(chart->Value(3), 95 - 255 * 0.62);
  QCOMPARE(chart->yAxis->label(), QStringLiteral("Base Temp (°C)"));  // the channel with its unit, never a lone unit
  // Row labels: characters 17 to 24 of the record's timestamp.
  QCOMPARE(chart->RowLabel(1), QStringLiteral("14:22:31"));
  QCOMPARE(chart->RowLabel(3), QStringLiteral("14:22:36"));
  // A point tells its record, date and time, and value with unit.
  QCOMPARE(chart->PointText(3), QStringLiteral("Record 3\n2008-03-29 14:22:36 UTC 145.\n-63.10 °C"));
}

void MainWindowTest::rowsWithoutTimestampAreNumbered() {
  const LogFile log("untimed.kss", UntimedLog(12));
  MainWindow window;
  window.LoadLog(log.Raw());
  const auto* chart = Chart(window);
  QCOMPARE(chart->RowCount(), 12);
  // With no timestamps, the chart falls back to record numbers as keys and labels.
  QCOMPARE(chart->ShownAxis(), ChannelChart::Axis::RecordNumber);
  QCOMPARE(chart->RowLabel(1), QStringLiteral("1"));
  QCOMPARE(chart->RowLabel(12), QStringLiteral("12"));
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("no timestamp"));
  QVERIFY(!Find<QAction>(window, kByTimeCommand)->isEnabled());  // no time to place them by
}

void MainWindowTest::clickingAPointShowsItsRecord() {
  const LogFile log("untimed.kss", UntimedLog(5));
  MainWindow window;
  // The window is shown and exposed, and the chart replotted, so the axes have real pixel sizes
  // for coordToPixel.
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.LoadLog(log.Raw());
  auto* chart = Chart(window);
  chart->replot();

  // The pixel is taken from record 4's key and value, so RowAt must map it back to row 4.
  const QPoint point(qRound(chart->xAxis->coordToPixel(4)), qRound(chart->yAxis->coordToPixel(chart->Value(4))));
  QCOMPARE(chart->RowAt(point), 4);
  QTest::mouseClick(chart, Qt::LeftButton, {}, point);
  QTRY_COMPARE(ScrollBar(window)->value(), 4);  // once no double click followed
  QCOMPARE(CounterText(window), QStringLiteral("#4 / 5"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("4"));
}

void MainWindowTest::markerFollowsTheScrollBar() {
  const LogFile log("untimed.kss", UntimedLog(40));
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* chart = Chart(window);
  // The marker starts on record 1 after a load and follows each change of the scroll bar's value.
  QCOMPARE(chart->MarkedRow(), 1);
  ScrollBar(window)->setValue(7);
  QCOMPARE(chart->MarkedRow(), 7);

  // Zoomed in on rows 1 to 10, the view follows a record beyond them.
  chart->xAxis->setRange(0.5, 10.5);
  QTest::keyClick(Find<QWidget>(window, kHexDumpBox), Qt::Key_End);
  QCOMPARE(chart->MarkedRow(), 40);
  QVERIFY(chart->xAxis->range().contains(40));
  // The range moved to reach record 40 while keeping its width of 10 rows.
  QCOMPARE(chart->xAxis->range().size(), 10.0);
}

void MainWindowTest::timedRecordsArePlacedByReceptionTime() {
  // Two passes an hour apart: the chart shows the hour between them.
  const LogFile log("passes.kss", TimedLog({kPassStart, kPassStart + 5000, kPassStart + 10000, kPassStart + 3600000,
                                             kPassStart + 3605000}));
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* chart = Chart(window);
  QCOMPARE(chart->ShownAxis(), ChannelChart::Axis::ReceptionTime);
  QVERIFY(Find<QAction>(window, kByTimeCommand)->isChecked());
  // Keys are reception times in seconds since 1970, which is the millisecond timestamp divided by
  // 1000.
  QCOMPARE(chart->KeyOf(1), kPassStart / 1000.0);
  QCOMPARE(chart->KeyOf(4), (kPassStart + 3600000) / 1000.0);
  // The line breaks in the gap between the passes.
  QCOMPARE(chart->Points().Size(), 5);
  // Points are counted from 0 and records from 1, so point 3 is record 4, the first after the hour
  // gap. Five-second steps within a pass never break the line.
  for (int point = 0; point < 5; ++point) QCOMPARE(chart->Points().BreaksBefore(point), point == 3);
  QCOMPARE(chart->PointText(4), QStringLiteral("Record 4\n2008-03-29 15:22:31.000 UTC\n8.21 V"));
}

void MainWindowTest::viewMenuSwitchesTheAxis() {
  const LogFile log("pass.kss", TimedLog({kPassStart, kPassStart + 5000, kPassStart + 11000}));
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* chart = Chart(window);
  // Choosing records unchecks the time command, so only one axis command is checked at a time.
  Find<QAction>(window, kByRecordCommand)->trigger();
  QCOMPARE(chart->ShownAxis(), ChannelChart::Axis::RecordNumber);
  QCOMPARE(chart->KeyOf(3), 3.0);
  QVERIFY(!Find<QAction>(window, kByTimeCommand)->isChecked());
  chart->replot();
  // The tick labels are read after a replot, since they are computed during plotting.
  QCOMPARE(chart->xAxis->tickVectorLabels().value(0), QStringLiteral("1"));  // a record number, not a time

  // The choice holds for the next load; the time axis comes back when chosen.
  window.LoadLog(log.Raw());
  // The second load of the same log keeps the axis chosen before it.
  QCOMPARE(chart->ShownAxis(), ChannelChart::Axis::RecordNumber);
  Find<QAction>(window, kByTimeCommand)->trigger();
  QCOMPARE(chart->ShownAxis(), ChannelChart::Axis::ReceptionTime);
  QCOMPARE(chart->KeyOf(3), (kPassStart + 11000) / 1000.0);
}

void MainWindowTest::anotherChannelKeepsTheZoomedTime() {
  std::vector<std::int64_t> times;
  // 50 records, five seconds apart, span 245 seconds. The zoom from 50 to 100 seconds covers
  // records 11 to 21.
  for (int i = 0; i < 50; ++i) times.push_back(kPassStart + 5000 * i);
  const LogFile log("pass.kss", TimedLog(times));
  MainWindow window;
  window.LoadLog(log.Raw());
  auto* chart = Chart(window);
  const QCPRange zoomed((kPassStart + 50000) / 1000.0, (kPassStart + 100000) / 1000.0);
  chart->xAxis->setRange(zoomed);

  QTest::mouseClick(Find<QRadioButton>(window, Indexed(kChannelOption, 1)), Qt::LeftButton);
  QCOMPARE(chart->xAxis->range(), zoomed);
  // The next load shows all of its records again.
  window.LoadLog(log.Raw());
  // The first record's time lies outside the zoom, so containing it shows the full range was
  // restored.
  QVERIFY(chart->xAxis->range().contains(kPassStart / 1000.0));
}

void MainWindowTest::dateShowsWhenTheLogSpansDays() {
  const LogFile day("day.kss", TimedLog({kPassStart, kPassStart + 600000}));
  const LogFile days("days.kss", TimedLog({kPassStart, kPassStart + kDay, kPassStart + 2 * kDay}));
  MainWindow window;
  auto* chart = Chart(window);
  // Replots first so that the tick labels match the range of the log just loaded.
  const auto ticks = [chart] {
    chart->replot();
    return chart->xAxis->tickVectorLabels().join(u' ');
  };
  window.LoadLog(day.Raw());
  // Ten minutes on a single day give time-of-day ticks and no year. Spreading the records over two
  // days adds the date to the ticks.
  QVERIFY2(ticks().contains(QStringLiteral("14:2")) && !ticks().contains(QStringLiteral("2008")), qPrintable(ticks()));
  window.LoadLog(days.Raw());
  QVERIFY2(ticks().contains(QStringLiteral("2008-03-30")), qPrintable(ticks()));
}

void MainWindowTest::noKissFileShowsWhatTheLoadStored() {
  const LogFile good("pass.kss", ThreeRecordLog());
  const LogFile bad("bad.kss", NoKissFileLog());  // one record, then a frame too long
  MainWindow window;
  window.LoadLog(good.Raw());
  // Record 2 and channel 5 are chosen before the failing load, to check which of the two survives
  // it.
  ScrollBar(window)->setValue(2);
  QTest::mouseClick(Find<QRadioButton>(window, Indexed(kChannelOption, 5)), Qt::LeftButton);

  const auto summary = window.LoadLog(bad.Raw());
  QVERIFY(summary);
  QCOMPARE(summary->result, LoadResult::NoKissFile);
  QCOMPARE(BoxText(window, kRouteBox), QStringLiteral("no kiss file"));
  // The view, the scroll bar and the chart show the one record stored, in the channel charted before.
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 1"));
  QCOMPARE(ScrollBar(window)->maximum(), 1);
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("1"));
  QVERIFY(Find<QRadioButton>(window, Indexed(kChannelOption, 5))->isChecked());
  QCOMPARE(Chart(window)->RowCount(), 1);
  // The charted value is taken from the stored record, not from the text in a box.
  QCOMPARE(Chart(window)->Value(1), window.Records().Value(1, 5));
  // The busy pointer is also removed when the load ends early.
  QCOMPARE(QApplication::overrideCursor(), nullptr);

  // A log that is no KISS log at all leaves nothing to chart.
  const LogFile none("none.kss", Bytes{0xC0} + Bytes(600, 0x41) + Bytes{0xC0});
  window.LoadLog(none.Raw());
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 0"));
  QCOMPARE(Chart(window)->RowCount(), 0);
  QCOMPARE(Chart(window)->Points().Size(), 0);
}

void MainWindowTest::emptyLogShowsEmptySlotOne() {
  const LogFile empty("empty.kss", {});
  MainWindow window;
  window.LoadLog(empty.Raw());

  QCOMPARE(CounterText(window), QStringLiteral("#1 / 0"));
  // With no record, the value boxes show zeros and the hex dump shows nothing.
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxText(window, Indexed(kValueBox, i)), QStringLiteral("0.00"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("0"));
  // No record, no bits: the lamps stay unlit rather than red, which would read as an alarm.
  for (const Lamp* lamp : window.findChildren<Lamp*>()) QCOMPARE(lamp->FillColor(), kUnlitLamp);
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("no timestamp"));
  QCOMPARE(BoxText(window, kHexDumpBox), QString());
  QCOMPARE(Chart(window)->RowCount(), 0);
  QVERIFY(!Chart(window)->EmptyText().isEmpty());
  // The scroll bar is enabled but stays at 1, so the next load starts from a normal state.
  QVERIFY(ScrollBar(window)->isEnabled());
  QCOMPARE(ScrollBar(window)->value(), 1);

  // The scroll bar serves the next load as usual.
  const LogFile log("pass.kss", ThreeRecordLog());
  window.LoadLog(log.Raw());
  QCOMPARE(ScrollBar(window)->maximum(), 3);
  ScrollBar(window)->setValue(3);
  QCOMPARE(CounterText(window), QStringLiteral("#3 / 3"));
}

void MainWindowTest::chartEmptiesWhenALoadStarts() {
  const LogFile first("first.kss", UntimedLog(6));
  const LogFile second("second.kss", UntimedLog(3));
  MainWindow window;
  window.LoadLog(first.Raw());
  // A zero yield interval makes the second load pass through the event loop, which lets the
  // single-shot lambda queued just before it run while the load is still under way.
  window.SetYieldInterval(std::chrono::milliseconds(0));
  int rowsAtFirstYield = -1;
  QString emptyText;
  QTimer::singleShot(0, &window, [&] {
    rowsAtFirstYield = Chart(window)->RowCount();
    emptyText = Chart(window)->EmptyText();
  });
  window.LoadLog(second.Raw());
  // The chart was already cleared at the first yield, not only at the end, and it shows its empty
  // text meanwhile. A value still at −1 would mean the lambda never ran.
  QCOMPARE(rowsAtFirstYield, 0);
  QVERIFY(!emptyText.isEmpty());
  QCOMPARE(Chart(window)->RowCount(), 3);
}

void MainWindowTest::channelChosenDuringALoadChartsTheRecordsSoFar() {
  const LogFile log("untimed.kss", UntimedLog(4));
  MainWindow window;
  // Set before the first load, so the lambda queued below runs inside LoadLog.
  window.SetYieldInterval(std::chrono::milliseconds(0));

  int rowsCharted = -1;
  QString caption;
  bool busyPointer = false;
  // Runs at the first yield, after the first frame.
  QTimer::singleShot(0, &window, [&] {
    busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // Choosing channel 4 mid-load charts just the one record decoded so far.
    QTest::mouseClick(Find<QRadioButton>(window, Indexed(kChannelOption, 4)), Qt::LeftButton);
    rowsCharted = Chart(window)->RowCount();
    caption = Find<QGroupBox>(window, kChartFrame)->title();
  });
  window.LoadLog(log.Raw());

  QVERIFY(busyPointer);
  QCOMPARE(rowsCharted, 1);
  QCOMPARE(caption, QStringLiteral("+5V RX Bus         [V]"));
  // The end of the load charts channel 0 over all records.
  QCOMPARE(Chart(window)->RowCount(), 4);
  QVERIFY(Find<QRadioButton>(window, Indexed(kChannelOption, 0))->isChecked());
}

void MainWindowTest::secondLoadIsRefusedWhileOneRuns() {
  const LogFile first("first.kss", UntimedLog(3));
  const LogFile second("second.kss", UntimedLog(7));
  MainWindow window;
  window.SetYieldInterval(std::chrono::milliseconds(0));
  bool refused = false;
  // A LoadLog started from inside the running load's yield gives a result that tests false.
  QTimer::singleShot(0, &window, [&] { refused = !window.LoadLog(second.Raw()); });
  window.LoadLog(first.Raw());
  QVERIFY(refused);
  // The refused seven-record log left the first load's three records in place.
  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
}

}  // namespace kvt::ui

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(kvt::ui::MainWindowTest)
#include "main_window_test.moc"
