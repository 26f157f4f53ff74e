// The main window: its controls as laid out, the record view after a load,
// scrolling, choosing a channel, and loads that end early or hold nothing.

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "tests/ui/window_fixtures.h"
#include "ui/channel_chart.h"
#include "ui/main_window.h"
#include "ui/lamp.h"
#include "ui/twips.h"

namespace kvt::ui {
namespace {

using namespace testing;

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 192);
const QColor kWhite(255, 255, 255);

QString Indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

QColor LampColour(const QObject& window, const char* array, int k) {
  return Find<Lamp>(window, Indexed(array, k))->FillColor();
}

QColor BoxBackground(const QObject& window, const QString& name) {
  return Find<QLineEdit>(window, name)->palette().color(QPalette::Base);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  // The windows of these tests keep their settings file here.
  StartFolder folder_;

 private slots:
  void layoutPlacesEveryKindOfControl_data();
  void layoutPlacesEveryKindOfControl();
  void windowOpensEmpty();
  void loadShowsTheFirstRecord();
  void valuesUseTheLocaleDecimalMark();
  void scrollingShowsOtherRecords();
  void choosingAChannelHighlightsAndChartsIt();
  void rowsWithoutTimestampAreNumbered();
  void clickingAPointShowsItsRecord();
  void noKissFileLeavesTheViewAsItWas();
  void emptyLogShowsEmptySlotOne();
  void channelChosenDuringALoadChartsTheRecordsSoFar();
  void secondLoadIsRefusedWhileOneRuns();
};

void MainWindowTest::layoutPlacesEveryKindOfControl_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");  // x, y, width, height in the client area or the holding frame
  const struct {
    const char* name;
    QRect twips;
  } rows[] = {
      {"Text3_0", {120, 120, 2415, 285}},    {"Text3_3", {2640, 120, 1695, 285}},
      {"Text6", {4440, 120, 4935, 285}},     {"HScroll1", {9480, 120, 975, 255}},
      {"Text2", {10680, 120, 735, 285}},     {"Frame2", {120, 600, 3975, 2535}},
      {"Option1_6", {240, 1800, 255, 255}},  {"Label1_3", {480, 1080, 1935, 255}},
      {"Text1_0", {2520, 360, 735, 285}},    {"Label2_6", {3360, 1800, 375, 255}},
      {"Label5", {240, 2160, 1095, 255}},    {"Text5", {2520, 2160, 735, 285}},
      {"Frame3", {4320, 600, 3375, 2535}},   {"Shape1_7", {120, 2040, 375, 135}},
      {"Label3_7", {960, 2040, 1935, 255}},  {"Frame4", {7920, 600, 3375, 2535}},
      {"Shape2_0", {240, 360, 375, 135}},    {"Label4_0", {1080, 360, 1815, 255}},
      {"Frame1", {120, 3240, 11175, 3975}},  {"MSChart1", {120, 240, 10935, 3615}},
      {"Text7", {120, 7320, 2055, 285}},     {"Text4", {2280, 7320, 9015, 285}},
  };
  for (const auto& row : rows) QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.twips;
}

void MainWindowTest::layoutPlacesEveryKindOfControl() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  MainWindow window;
  const auto* control = Find<QWidget>(window, name);
  QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
}

void MainWindowTest::windowOpensEmpty() {
  const StartFolder firstStart;
  MainWindow window;
  QCOMPARE(window.objectName(), QStringLiteral("Form1"));
  QCOMPARE(window.windowTitle(), QStringLiteral("  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder"));
  QCOMPARE(window.centralWidget()->size(), TwipsSize(11415, 7710));
  QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(window.minimumSize(), window.maximumSize());

  for (QLineEdit* box : window.findChildren<QLineEdit*>()) QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
  for (QRadioButton* option : window.findChildren<QRadioButton*>()) QVERIFY(!option->isChecked());
  for (const Lamp* lamp : window.findChildren<Lamp*>()) QCOMPARE(lamp->FillColor(), QColor(Qt::black));
  const auto* scroll = Find<QScrollBar>(window, QStringLiteral("HScroll1"));
  QVERIFY(!scroll->isEnabled());
  QCOMPARE(scroll->minimum(), 1);
  QCOMPARE(scroll->value(), 1);

  // Labels from the channel and status bit tables; read-only boxes can be selected, not edited.
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label1_1"))->text(), QStringLiteral("Battery Out Current"));
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label2_2"))->text(), QStringLiteral("°C"));
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label3_0"))->text(), QStringLiteral("Time Out"));
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label3_7"))->text(), QStringLiteral("RX Channel selected"));
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label4_7"))->text(), QStringLiteral("TLM in progress"));
  QCOMPARE(Find<QLabel>(window, QStringLiteral("Label5"))->text(), QStringLiteral("EDAC:"));
  QCOMPARE(Find<QGroupBox>(window, QStringLiteral("Frame3"))->title(), QStringLiteral("Status 1"));
  for (const char* name : {"Text3_0", "Text3_3", "Text2", "Text1_4", "Text4"}) {
    QVERIFY2(Find<QLineEdit>(window, QLatin1String(name))->isReadOnly(), name);
  }
  QVERIFY(!Find<QLineEdit>(window, QStringLiteral("Text7"))->isReadOnly());
  QCOMPARE(Find<QLineEdit>(window, QStringLiteral("Text3_0"))->palette().color(QPalette::Text), QColor(0, 0, 192));
  QVERIFY(Find<QLineEdit>(window, QStringLiteral("Text7"))->font().bold());
  QCOMPARE(Find<QWidget>(window, QStringLiteral("MSChart1"))->toolTip(), QStringLiteral("graphical value"));
  QCOMPARE(Find<QWidget>(window, QStringLiteral("Text7"))->toolTip(), QStringLiteral("comments e.g. callsign"));
  QVERIFY(Find<QWidget>(window, QStringLiteral("MSChart1"))->acceptDrops());
}

void MainWindowTest::loadShowsTheFirstRecord() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  QVERIFY(window.LoadLog(log.Path()));

  const char* values[] = {"8.17", "72.80", "-29.00", "12.00", "3.24", "2.25", "0.50"};
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxText(window, Indexed("Text1", i)), QLatin1String(values[i]));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("258"));
  // Status 1 is 0x81: the top and bottom lamps are lit. Status 2 is 0x42.
  for (int k = 0; k < 8; ++k) {
    QCOMPARE(LampColour(window, "Shape1", k), (k == 0 || k == 7) ? kGreen : kRed);
    QCOMPARE(LampColour(window, "Shape2", k), (k == 1 || k == 6) ? kGreen : kRed);
  }
  QCOMPARE(BoxText(window, QStringLiteral("Text3_0")), QStringLiteral("2008-03-29 14:22:31 UTC 145."));
  QCOMPARE(BoxText(window, QStringLiteral("Text6")),
           QStringLiteral("01 02 81 42 00 02 00 0A 00 C8 00 0C 00 64 00 32 00 09 "));
  QCOMPARE(BoxText(window, QStringLiteral("Text3_3")), QStringLiteral("ZVORIN -> RADIRO"));
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  const auto* scroll = Find<QScrollBar>(window, QStringLiteral("HScroll1"));
  QVERIFY(scroll->isEnabled());
  QCOMPARE(scroll->maximum(), 3);
  QCOMPARE(QApplication::overrideCursor(), nullptr);  // the busy pointer is gone

  // Channel 0 is chosen and charted at the end of the load.
  QVERIFY(Find<QRadioButton>(window, QStringLiteral("Option1_0"))->isChecked());
  QCOMPARE(BoxBackground(window, QStringLiteral("Text1_0")), kYellow);
  QCOMPARE(BoxBackground(window, QStringLiteral("Text1_1")), kWhite);
  QCOMPARE(Find<QGroupBox>(window, QStringLiteral("Frame1"))->title(), QStringLiteral("+10V Battery Bus   [V]"));
  QCOMPARE(Find<ChannelChart>(window, QStringLiteral("MSChart1"))->RowCount(), 3);
}

void MainWindowTest::valuesUseTheLocaleDecimalMark() {
  const LogFile log("pass.kss", ThreeRecordLog());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  MainWindow window;
  QLocale::setDefault(QLocale::c());
  window.LoadLog(log.Path());

  QCOMPARE(BoxText(window, QStringLiteral("Text1_0")), QStringLiteral("8,17"));
  QCOMPARE(BoxText(window, QStringLiteral("Text1_2")), QStringLiteral("-29,00"));
  const auto* chart = Find<ChannelChart>(window, QStringLiteral("MSChart1"));
  QCOMPARE(chart->Value(1), 2 * 0.0225 + 8.12);  // the chart holds the value itself, not its text
}

void MainWindowTest::scrollingShowsOtherRecords() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  window.LoadLog(log.Path());
  auto* scroll = Find<QScrollBar>(window, QStringLiteral("HScroll1"));

  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#2 / 3"));
  QCOMPARE(BoxText(window, QStringLiteral("Text1_0")), QStringLiteral("8.12"));
  QCOMPARE(BoxText(window, QStringLiteral("Text1_2")), QStringLiteral("95.00"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("259"));
  QCOMPARE(BoxText(window, QStringLiteral("Text3_0")), QStringLiteral("2008-03-29 14:22:36 UTC 145."));
  for (int k = 0; k < 8; ++k) QCOMPARE(LampColour(window, "Shape2", k), kGreen);

  scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);  // beside the thumb: one record too
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#3 / 3"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("65535"));

  // A shorter log moves the value into the new range and the handler shows it.
  const LogFile shorter("short.kss", UntimedLog(2));
  window.LoadLog(shorter.Path());
  QCOMPARE(scroll->value(), 2);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#2 / 2"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("2"));
}

void MainWindowTest::choosingAChannelHighlightsAndChartsIt() {
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  window.LoadLog(log.Path());

  QTest::mouseClick(Find<QRadioButton>(window, QStringLiteral("Option1_2")), Qt::LeftButton);
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxBackground(window, Indexed("Text1", i)), i == 2 ? kYellow : kWhite);
  QCOMPARE(Find<QGroupBox>(window, QStringLiteral("Frame1"))->title(), QStringLiteral("Base Temp          [°C]"));
  const auto* chart = Find<ChannelChart>(window, QStringLiteral("MSChart1"));
  QCOMPARE(chart->RowCount(), 3);
  QCOMPARE(chart->Value(1), 95 - 200 * 0.62);
  QCOMPARE(chart->Value(3), 95 - 255 * 0.62);
  // Row labels: characters 17 to 24 of the record's timestamp.
  QCOMPARE(chart->RowLabel(1), QStringLiteral("14:22:31"));
  QCOMPARE(chart->RowLabel(3), QStringLiteral("14:22:36"));
}

void MainWindowTest::rowsWithoutTimestampAreNumbered() {
  const LogFile log("untimed.kss", UntimedLog(12));
  MainWindow window;
  window.LoadLog(log.Path());
  const auto* chart = Find<ChannelChart>(window, QStringLiteral("MSChart1"));
  QCOMPARE(chart->RowCount(), 12);
  QCOMPARE(chart->RowLabel(1), QStringLiteral("1"));
  QCOMPARE(chart->RowLabel(12), QStringLiteral("12"));
  QCOMPARE(BoxText(window, QStringLiteral("Text3_0")), QStringLiteral("no timestamp"));
}

void MainWindowTest::clickingAPointShowsItsRecord() {
  const LogFile log("untimed.kss", UntimedLog(5));
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.LoadLog(log.Path());
  auto* chart = Find<ChannelChart>(window, QStringLiteral("MSChart1"));
  chart->replot();

  const QPoint point(qRound(chart->xAxis->coordToPixel(4)), qRound(chart->yAxis->coordToPixel(chart->Value(4))));
  QCOMPARE(chart->RowAt(point), 4);
  QTest::mouseClick(chart, Qt::LeftButton, {}, point);
  QCOMPARE(Find<QScrollBar>(window, QStringLiteral("HScroll1"))->value(), 4);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#4 / 5"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("4"));
}

void MainWindowTest::noKissFileLeavesTheViewAsItWas() {
  const LogFile good("pass.kss", ThreeRecordLog());
  const LogFile bad("bad.kss", NoKissFileLog());
  MainWindow window;
  window.LoadLog(good.Path());
  auto* scroll = Find<QScrollBar>(window, QStringLiteral("HScroll1"));
  scroll->setValue(2);
  QTest::mouseClick(Find<QRadioButton>(window, QStringLiteral("Option1_5")), Qt::LeftButton);

  const auto summary = window.LoadLog(bad.Path());
  QVERIFY(summary);
  QCOMPARE(summary->result, LoadResult::NoKissFile);
  QCOMPARE(BoxText(window, QStringLiteral("Text3_3")), QStringLiteral("no kiss file"));
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#2 / 3"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("259"));
  QCOMPARE(scroll->maximum(), 3);
  QVERIFY(Find<QRadioButton>(window, QStringLiteral("Option1_5"))->isChecked());
  QCOMPARE(Find<ChannelChart>(window, QStringLiteral("MSChart1"))->RowCount(), 3);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::emptyLogShowsEmptySlotOne() {
  const LogFile empty("empty.kss", {});
  MainWindow window;
  window.LoadLog(empty.Path());

  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 0"));
  for (int i = 0; i < 7; ++i) QCOMPARE(BoxText(window, Indexed("Text1", i)), QStringLiteral("0.00"));
  QCOMPARE(BoxText(window, QStringLiteral("Text5")), QStringLiteral("0"));
  for (int k = 0; k < 8; ++k) QCOMPARE(LampColour(window, "Shape1", k), kRed);
  QCOMPARE(BoxText(window, QStringLiteral("Text3_0")), QStringLiteral("no timestamp"));
  QCOMPARE(BoxText(window, QStringLiteral("Text6")), QString());
  QCOMPARE(Find<ChannelChart>(window, QStringLiteral("MSChart1"))->RowCount(), 0);
  auto* scroll = Find<QScrollBar>(window, QStringLiteral("HScroll1"));
  QVERIFY(scroll->isEnabled());
  QCOMPARE(scroll->value(), 1);

  // The scroll bar serves the next load as usual.
  const LogFile log("pass.kss", ThreeRecordLog());
  window.LoadLog(log.Path());
  QCOMPARE(scroll->maximum(), 3);
  scroll->setValue(3);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#3 / 3"));
}

void MainWindowTest::channelChosenDuringALoadChartsTheRecordsSoFar() {
  const LogFile log("untimed.kss", UntimedLog(4));
  MainWindow window;
  window.SetYieldInterval(std::chrono::milliseconds(0));

  int rowsCharted = -1;
  QString caption;
  bool busyPointer = false;
  // Runs at the first yield, after the first frame.
  QTimer::singleShot(0, &window, [&] {
    busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    QTest::mouseClick(Find<QRadioButton>(window, QStringLiteral("Option1_4")), Qt::LeftButton);
    rowsCharted = Find<ChannelChart>(window, QStringLiteral("MSChart1"))->RowCount();
    caption = Find<QGroupBox>(window, QStringLiteral("Frame1"))->title();
  });
  window.LoadLog(log.Path());

  QVERIFY(busyPointer);
  QCOMPARE(rowsCharted, 1);
  QCOMPARE(caption, QStringLiteral("+5V RX Bus         [V]"));
  // The end of the load charts channel 0 over all records.
  QCOMPARE(Find<ChannelChart>(window, QStringLiteral("MSChart1"))->RowCount(), 4);
  QVERIFY(Find<QRadioButton>(window, QStringLiteral("Option1_0"))->isChecked());
}

void MainWindowTest::secondLoadIsRefusedWhileOneRuns() {
  const LogFile first("first.kss", UntimedLog(3));
  const LogFile second("second.kss", UntimedLog(7));
  MainWindow window;
  window.SetYieldInterval(std::chrono::milliseconds(0));
  bool refused = false;
  QTimer::singleShot(0, &window, [&] { refused = !window.LoadLog(second.Path()); });
  window.LoadLog(first.Path());
  QVERIFY(refused);
  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::MainWindowTest)
#include "main_window_test.moc"
