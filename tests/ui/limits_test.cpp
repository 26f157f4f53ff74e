// Settings → Limits…: the dialog (fields, order checked, limits.ini written
// whole or not at all) and the marks of the main window's telemetry values.

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "limits/limits_file.h"
#include "support/temp_folder.h"
#include "tests/ui/window_fixtures.h"
#include "ui/control_names.h"
#include "ui/dialogs/limits_dialog.h"
#include "ui/widgets/lamp.h"
#include "ui/widgets/limit_mark.h"
#include "ui/widgets/text_box.h"
#include "ui/window/limits_command.h"
#include "ui/window/telemetry_panel.h"

namespace kvt::ui {
namespace {

using fixtures::TempFolder;

// These values are the field columns that LimitsDialog::Field takes for each channel. They run in
// the order the limits must keep, from red low up to red high.
enum Field { kRedLow, kYellowLow, kYellowHigh, kRedHigh };

// In this locale the decimal mark is a comma, so values are shown and typed with one here.
const QLocale kGerman(QLocale::German, QLocale::Germany);

class LimitsTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheLimitsWithTheProgramsDecimalMark() {
    Limits limits;
    // Channels in Limits count from zero. Index 0 is the +10V Battery Bus and index 2 is Base
    // Temp, as the dialog's messages and the written file show.
    limits[0].redLow = 10.5;
    limits[2].redHigh = 60.0;
    // The limits come from the argument, so a path that does not exist is not an obstacle to
    // showing them.
    LimitsDialog dialog(limits, nullptr, QStringLiteral("/nonexistent/limits.ini"), kGerman);
    QCOMPARE(dialog.Field(0, kRedLow)->text(), QStringLiteral("10,5"));
    QCOMPARE(dialog.Field(2, kRedHigh)->text(), QStringLiteral("60,0"));
    // A limit that was never set shows as an empty field, not as zero.
    QCOMPARE(dialog.Field(2, kRedLow)->text(), QString());
  }

  void OkWritesTheFile() {
    TempFolder folder;
    // The config subfolder does not exist yet. The file read back below shows that OK creates it.
    const QString path = QString::fromStdString(folder.File("config/limits.ini"));
    LimitsDialog dialog({}, nullptr, path, kGerman);
    dialog.Field(0, kRedLow)->setText(QStringLiteral("10,5"));
    // Surrounding spaces are trimmed, so " 11 " is written as 11.
    dialog.Field(0, kYellowLow)->setText(QStringLiteral(" 11 "));
    dialog.Field(2, kYellowHigh)->setText(QStringLiteral("40.25"));  // a point is taken too
    dialog.Field(2, kRedHigh)->setText(QStringLiteral("50"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Problem(), QString());
    // Channel indices 0 and 2 are written as sections [channel.1] and [channel.3], so the file
    // counts channels from one. A channel with no limit gets no section, and each section carries
    // the channel's name and unit as a comment.
    QCOMPARE(folder.Read("config/limits.ini"),
             std::string("; Red and yellow limits per channel, in the channel's unit (see the documentation).\n"
                         "\n[channel.1]\n; +10V Battery Bus (V)\nred_low = 10.5\nyellow_low = 11\n"
                         "\n[channel.3]\n; Base Temp (\xC2\xB0" "C)\nyellow_high = 40.25\nred_high = 50\n"));
    // ChosenLimits reports the parsed values, including 40.25, which was typed with a point in the
    // German locale.
    QCOMPARE(dialog.ChosenLimits()[2].yellowHigh, std::optional<double>(40.25));

    // Opened again on that file: its comment stays, a limit cleared goes.
    folder.Write("config/limits.ini", "; ours\n[channel.1]\nred_low = 10.5\n");
    // With the C locale the field shows a point, whatever locale wrote the file.
    LimitsDialog again(ReadLimitsFile(path), nullptr, path, QLocale::c());
    QCOMPARE(again.Field(0, kRedLow)->text(), QStringLiteral("10.5"));
    again.Field(0, kRedLow)->clear();
    again.accept();
    // Clearing the only limit removes its key line. The section header and the user's own comment
    // line stay.
    QCOMPARE(folder.Read("config/limits.ini"), std::string("; ours\n[channel.1]\n"));
  }

  void RefusesLimitsOutOfOrderOrNoNumbers() {
    TempFolder folder;
    const QString path = QString::fromStdString(folder.File("limits.ini"));
    const struct {
      int channel;
      Field field;
      const char* text;
      Field other;
      const char* otherText;
      QString problem;
    } cases[] = {
        {2, kRedHigh, "40", kYellowHigh, "50",
         QStringLiteral("Base Temp: the yellow high limit (50.0) is above the red high limit (40.0); the limits run "
                        "red low \u2264 yellow low \u2264 yellow high \u2264 red high")},
        {0, kYellowLow, "9", kRedLow, "9.5",
         QStringLiteral("+10V Battery Bus: the red low limit (9.5) is above the yellow low limit (9.0); the limits run "
                        "red low \u2264 yellow low \u2264 yellow high \u2264 red high")},
        {6, kRedHigh, "1", kRedLow, "2",
         QStringLiteral("+10V RX Bus: the red low limit (2.0) is above the red high limit (1.0); the limits run "
                        "red low \u2264 yellow low \u2264 yellow high \u2264 red high")},
        {1, kRedHigh, "lots", kRedLow, "",
         QStringLiteral("Battery Out Current: the red high limit \u201clots\u201d is no number")},
    };
    // Each case uses a fresh dialog on the same path. Because every case is refused, the file must
    // never come into being.
    for (const auto& c : cases) {
      LimitsDialog dialog({}, nullptr, path, QLocale::c());
      dialog.Field(c.channel, c.field)->setText(QString::fromLatin1(c.text));
      dialog.Field(c.channel, c.other)->setText(QString::fromLatin1(c.otherText));
      dialog.accept();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      // An order problem names the channel and both limits with one decimal each. A bad number is
      // quoted as it was typed, even when the other field is left empty.
      QCOMPARE(dialog.Problem(), c.problem);
      QVERIFY(!folder.Has("limits.ini"));
    }
  }

  // A number is read as the user's locale writes it: a group separator is
  // refused, and so is a point that could be a German group separator as well
  // as the decimal point taken in every locale.
  void NumbersAreReadInTheUsersLocale() {
    TempFolder folder;
    const QString path = QString::fromStdString(folder.File("limits.ini"));
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale french(QLocale::French, QLocale::France);
    const struct {
      QLocale locale;
      QString typed;
      std::optional<double> taken;  // none: refused with `problem`
      QString problem;
    } cases[] = {
        {german, QStringLiteral("1,5"), 1.5, {}},
        {german, QStringLiteral("1.5"), 1.5, {}},
        {german, QStringLiteral("12.4175"), 12.4175, {}},
        {german, QStringLiteral("0.500"), 0.5, {}},
        {german, QStringLiteral("-1,500"), -1.5, {}},
        {german, QStringLiteral("1.500"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1.500\u201d could be read as 1500 or as 1,500; "
                        "type one of them")},
        {german, QStringLiteral("-12.000"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c-12.000\u201d could be read as -12000 or as -12,000; "
                        "type one of them")},
        {german, QStringLiteral("1.500,5"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1.500,5\u201d has a group separator (.); "
                        "type the number without one, with \u201c,\u201d as decimal mark")},
        {german, QStringLiteral("1.500.000"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1.500.000\u201d has a group separator (.); "
                        "type the number without one, with \u201c,\u201d as decimal mark")},
        {english, QStringLiteral("1.5"), 1.5, {}},
        {english, QStringLiteral("1,500"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1,500\u201d has a group separator (,); "
                        "type the number without one, with \u201c.\u201d as decimal mark")},
        {french, QStringLiteral("1,5"), 1.5, {}},
        {french, QStringLiteral("1") + french.groupSeparator() + QStringLiteral("500"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1%1%2\u201d has a group separator (%1); "
                        "type the number without one, with \u201c,\u201d as decimal mark").arg(french.groupSeparator(), QStringLiteral("500"))},
        {french, QStringLiteral("1 500"), std::nullopt,
         QStringLiteral("+10V Battery Bus: the red high limit \u201c1 500\u201d has a group separator (%1); "
                        "type the number without one, with \u201c,\u201d as decimal mark").arg(french.groupSeparator())},
    };
    for (const auto& c : cases) {
      LimitsDialog dialog({}, nullptr, path, c.locale);
      // Only one field is set, so the order of limits cannot be at fault. Any refusal here comes
      // from reading the number itself.
      dialog.Field(0, kRedHigh)->setText(c.typed);
      dialog.accept();
      QVERIFY2(dialog.result() == (c.taken ? QDialog::Accepted : QDialog::Rejected), qPrintable(c.typed));
      QCOMPARE(dialog.Problem(), c.problem);
      // A refused number leaves the limit unset rather than setting it to a partly read value.
      QCOMPARE(dialog.ChosenLimits()[0].redHigh, c.taken);
      if (!c.taken) QVERIFY(!folder.Has("limits.ini"));
      // The file is removed so the next case starts without one. Removing a path that does not
      // exist just returns false.
      std::filesystem::remove(path.toStdString());
    }
  }

  void AFolderThatCannotBeWrittenLosesNothing() {
    TempFolder folder;
    folder.Write("file", "not a folder");
    // The parent of this path is a plain file, so the limits file cannot be created there.
    LimitsDialog nowhere({}, nullptr, QString::fromStdString(folder.File("file/limits.ini")), QLocale::c());
    nowhere.Field(0, kRedLow)->setText(QStringLiteral("2"));
    nowhere.accept();
    QCOMPARE(nowhere.result(), int(QDialog::Rejected));
    QVERIFY2(nowhere.Problem().endsWith(QStringLiteral("the limits were not saved")), qPrintable(nowhere.Problem()));

    ::mkdir(folder.File("locked").c_str(), 0755);
    folder.Write("locked/limits.ini", "[channel.1]\nred_low = 1\n");
    ::chmod(folder.File("locked").c_str(), 0555);
    // Permission bits do not stop root from writing, so the second half of the test cannot fail in
    // the expected way and is skipped.
    if (::access(folder.File("locked").c_str(), W_OK) == 0) {
      ::chmod(folder.File("locked").c_str(), 0755);
      QSKIP("the folder stays writable (run as root)");
    }
    // This file already exists in a folder that can no longer be written to.
    LimitsDialog dialog({}, nullptr, QString::fromStdString(folder.File("locked/limits.ini")), QLocale::c());
    dialog.Field(0, kRedLow)->setText(QStringLiteral("2"));
    dialog.accept();
    ::chmod(folder.File("locked").c_str(), 0755);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY2(dialog.Problem().endsWith(QStringLiteral("the limits were not saved")), qPrintable(dialog.Problem()));
    // A failed save leaves the earlier file exactly as it was.
    QCOMPARE(folder.Read("locked/limits.ini"), std::string("[channel.1]\nred_low = 1\n"));
  }

  void TheTelemetryValuesAreMarkedWithoutMovingAControl() {
    TelemetryPanel panel(".", nullptr);
    panel.ShowChannelNames();
    // Index 2 is Base Temp, in °C, and index 0 is the +10V Battery Bus, in V, matching the units
    // in the tips below.
    auto* hot = panel.findChild<TextBox*>(names::Indexed(names::kValueBox, 2));
    auto* battery = panel.findChild<TextBox*>(names::Indexed(names::kValueBox, 0));
    QVERIFY(hot && battery);
    const QColor plain = hot->palette().color(QPalette::Text);
    const QRect place = hot->geometry();

    TelemetryRecord record;
    record.values = {8.57, 100, 82.6, 20, 1, 1, 1};
    panel.ShowRecord(record);
    // Without limits, even 82.6 gets no mark.
    QCOMPARE(hot->palette().color(QPalette::Text), plain);
    QCOMPARE(hot->toolTip(), QString());

    Limits limits;
    limits[2].yellowHigh = 40.0;
    limits[2].redHigh = 60.0;
    limits[0].yellowLow = 9.0;
    // SetLimits marks the record already shown, without another ShowRecord. The 82.6 is above both
    // yellow 40 and red 60, and the tip names red. The 8.57 is below yellow low 9, which gives the
    // yellow mark.
    panel.SetLimits(limits);
    QCOMPARE(hot->text(), QStringLiteral("82.60"));
    QCOMPARE(hot->palette().color(QPalette::Text), kRedLimitText);
    QCOMPARE(hot->toolTip(), QStringLiteral("above red limit 60.0 \u00B0C"));
    QCOMPARE(battery->palette().color(QPalette::Text), kYellowLimitText);
    QCOMPARE(battery->toolTip(), QStringLiteral("below yellow limit 9.0 V"));
    // Marking changes only the colour and the tip, never the place of the box.
    QCOMPARE(hot->geometry(), place);

    record.values[2] = 20.0;  // back within its limits
    panel.ShowRecord(record);
    QCOMPARE(hot->palette().color(QPalette::Text), plain);
    QCOMPARE(hot->toolTip(), QString());
  }

  // The tip names the limit as the views show numbers, two decimals at most,
  // unless that would read as the very value shown beside it.
  void TheTipNamesTheLimitAsTheViewsShowNumbers() {
    const struct {
      double value;
      double limit;  // red high
      QString tip;
    } cases[] = {
        {12.44, 12.4175, QStringLiteral("above red limit 12,42 V")},   // raw 192 over raw 191's value
        {12.4175, 12.415, QStringLiteral("above red limit 12,415 V")},  // both would show as 12,42
        {12.44, 60.0, {}},
        {70.0, 60.0, QStringLiteral("above red limit 60,0 V")},
        {70.0, 13.25, QStringLiteral("above red limit 13,25 V")},
    };
    for (const auto& c : cases) {
      ChannelLimits limits;
      limits.redHigh = c.limit;
      const auto mark = MarkOfValue(0, limits, c.value, ",");
      QCOMPARE(mark ? mark->toolTip : QString(), c.tip);
    }
    ChannelLimits txPower;
    txPower.redLow = 3.0;
    // The tip for this channel ends at the number, with no unit after it. A value of 0 is below
    // red low 3.0.
    QCOMPARE(MarkOfValue(kTxPowerChannel, txPower, 0.0, ".")->toolTip, QStringLiteral("below red limit 3.0"));
  }

  void TheWindowTakesALimitsFileAsCheckDoes() {
    TempFolder folder;
    const QString path = QString::fromStdString(folder.File("limits.ini"));
    // The file is kMaxLimitsFileBytes semicolons plus a 29-byte section, and the message reports
    // 1048605 bytes. That means the cap is 1048576 bytes, 1 MiB, and a file only slightly over it
    // is still refused.
    std::string big(kMaxLimitsFileBytes, ';');
    big += "\n[channel.1]\nred_high = 13.5\n";
    const struct {
      std::string text;
      QString problem;  // after the path and a comma; empty: taken
    } cases[] = {
        {big, QStringLiteral("larger than 1 MiB (1048605 bytes), so not read")},
        {"[channel.1]\nred_high = nan\n", QStringLiteral("line 2: 'nan' is no number (use a decimal point)")},
        {"[channel.1]\nred_low = -inf\n", QStringLiteral("line 2: '-inf' is no number (use a decimal point)")},
        {"[channel.1]\nred_low = 14\nred_high = 13.5\n",
         QStringLiteral("line 3: [channel.1] red_low (14, line 2) is above red_high (13.5); "
                        "the limits run red_low <= yellow_low <= yellow_high <= red_high")},
        {"[channel.1]\nred_high = 13.5\nred_high = 1\n",
         QStringLiteral("line 3: red_high of [channel.1] is given twice (first on line 2)")},
        {"\xEF\xBB\xBF[channel.1]\nred_high = 13.5\n", QString()},
    };
    QWidget window;
    QAction action;
    for (const auto& c : cases) {
      folder.Write("limits.ini", c.text);
      // A new command per case reads the file as it is constructed. The problem it reports is
      // prefixed with the path and a comma.
      const LimitsCommand command(&action, &window, path);
      if (c.problem.isEmpty()) {
        QCOMPARE(command.ReadProblem(), QString());
        QCOMPARE(command.Current()[0].redHigh, std::optional<double>(13.5));
      } else {
        QCOMPARE(command.ReadProblem(), path + QStringLiteral(", ") + c.problem);
        // A refused file gives no limits at all. This holds even for the cases whose text also
        // sets red_high = 13.5.
        QVERIFY(!command.Current()[0].redHigh);
        // The dialog says so too, and writes the file anew on OK.
        LimitsDialog dialog(command.Current(), nullptr, path, QLocale::c());
        QVERIFY2(dialog.Problem().contains(c.problem), qPrintable(dialog.Problem()));
      }
    }
  }

  void TheWindowMarksByTheUsersLimitsFile() {
    const testing::UserConfigFolder config;
    const testing::StartFolder start;
    std::filesystem::create_directories(config.Path() + "/zevorin-kvt");
    // Section [channel.3] is channel index 2, Base Temp, so its red low limit becomes 0 °C.
    std::ofstream(config.Path() + "/zevorin-kvt/limits.ini") << "[channel.3]\nred_low = 0\n";
    const testing::LogFile log("pass.kss", testing::ThreeRecordLog());
    MainWindow window;
    QVERIFY(window.findChild<QAction*>(QLatin1String(names::kLimitsCommand)));
    window.OpenLog(log.Raw());
    auto* baseTemp = window.findChild<TextBox*>(names::Indexed(names::kValueBox, 2));
    QVERIFY(baseTemp->text().startsWith(QLatin1Char('-')));  // every record of the log is below 0 °C
    QCOMPARE(baseTemp->palette().color(QPalette::Text), kRedLimitText);
    // The window uses the default locale, so the expected limit is written with its decimal mark,
    // either 0.0 or 0,0.
    QCOMPARE(baseTemp->toolTip(), QStringLiteral("below red limit 0%1 \u00B0C").arg(QLocale().decimalPoint() + u'0'));
  }

  // "#1 / 0" (an empty file, a file that is no log) holds no record: nothing
  // in the view may look like an alarm, neither a limit's colour nor a red lamp.
  void NoRecordRaisesNoAlarm() {
    const testing::UserConfigFolder config;
    const testing::StartFolder start;
    std::filesystem::create_directories(config.Path() + "/zevorin-kvt");
    // Both limits would mark a value of zero as lying below them, so a file without records must
    // not show its values as zeros.
    std::ofstream(config.Path() + "/zevorin-kvt/limits.ini") << "[channel.1]\nred_low = 9\n[channel.5]\nyellow_low = 4.5\n";
    const testing::LogFile empty("empty.kss", {});
    using fixtures::operator+;
    const testing::LogFile noLog("none.kss", fixtures::Bytes{0xC0} + fixtures::Bytes(600, 0x41) + fixtures::Bytes{0xC0});
    const testing::LogFile log("pass.kss", testing::ThreeRecordLog());
    MainWindow window;
    // The log with records is opened between the two files with none. This checks that the
    // following file clears the marks and lamps that the log left behind.
    for (const testing::LogFile* file : {&empty, &log, &noLog}) {
      window.OpenLog(file->Raw());
      if (file == &log) continue;  // a pass with records in between: its marks must go too
      QCOMPARE(testing::CounterText(window), QStringLiteral("#1 / 0"));
      for (int i = 0; i < kChannelCount; ++i) {
        auto* box = window.findChild<TextBox*>(names::Indexed(names::kValueBox, i));
        QVERIFY2(box->palette().color(QPalette::Text) != kRedLimitText &&
                     box->palette().color(QPalette::Text) != kYellowLimitText,
                 qPrintable(box->objectName()));
        QCOMPARE(box->toolTip(), QString());
      }
      // FillColor of every lamp must be the unlit colour, so no lamp shows red or any other alarm
      // state.
      for (const Lamp* lamp : window.findChildren<Lamp*>()) QCOMPARE(lamp->FillColor(), kUnlitLamp);
    }
  }
};

}  // namespace
}  // namespace kvt::ui

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot in turn.
QTEST_MAIN(kvt::ui::LimitsTest)
#include "limits_test.moc"
