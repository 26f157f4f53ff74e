// The main window's commands: Open (with Cancel), the recent logs, the
// report switch, drops onto the chart, Export Chart, Exit, Info and the
// close box, their keys, and files that fail or have names that are no UTF-8.

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "tests/ui/window_fixtures.h"
#include "ui/widgets/channel_chart.h"
#include "ui/window/info_window.h"

namespace kvt::ui {
namespace {

using namespace testing;

// Text counted in the TLM report to tell how many record blocks it holds: each block carries it
// once, so a three-record log gives a count of 3.
constexpr std::string_view kBlockMarker = "EDAC               :";

// Looks the action up among the window's children by its object name, which is one of the
// k...Command or kReportSwitch names.
QAction* Action(const QObject& window, const char* name) { return Find<QAction>(window, QLatin1String(name)); }

// Drops files as a file manager does: as URLs, the bytes of the names percent-encoded.
void Drop(QWidget* target, const std::vector<std::string>& paths) {
  // The mime data is local because both events are delivered synchronously by sendEvent, so it
  // outlives every use of it.
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& path : paths) {
    // Everything but '/' is percent-encoded from the raw bytes, so a name whose bytes are not
    // UTF-8 goes into the URL without being turned into text first.
    urls.push_back(QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/")));
  }
  mime.setUrls(urls);
  // The enter event is sent before the drop, in the order a real drag delivers them, so the target
  // sees the same sequence as from a file manager.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Only shown InfoWindows count; one that was closed but still exists as a top-level widget is
// skipped.
QList<InfoWindow*> VisibleInfoWindows() {
  QList<InfoWindow*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* info = qobject_cast<InfoWindow*>(window); info && info->isVisible()) windows.push_back(info);
  }
  return windows;
}

// Runs `during` inside the event loop and leaves when it returns or the
// program is asked to quit; false if the loop had to be ended by the guard.
bool RunEventLoop(const std::function<void()>& during) {
  // Set only by the guard, so it tells a timed-out loop apart from one that was asked to quit.
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&guardFired] {
    guardFired = true;
    // Ending exec() with code 1 makes a test whose commands never quit fail instead of hanging.
    QApplication::exit(1);
  });
  // 20000 ms is the most time one run of the loop gets before the guard ends it.
  guard.start(20000);
  // A zero-delay single shot runs `during` only once exec() has started, so a quit it causes
  // reaches a running loop.
  QTimer::singleShot(0, during);
  QApplication::exec();
  // True only when something other than the guard ended the loop.
  return !guardFired;
}

}  // namespace

// Each private slot is one test, run by QTest in the order declared; the two members are built
// before the first and live until the last.
class CommandsTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  // Tests that must start without remembered logs or folders build a further local
  // UserConfigFolder of their own.
  testing::UserConfigFolder config_;

 private slots:
  void menusAsLaidOut();
  void keysRunTheCommands();
  void openThenCancelEmptiesBoxesAndLoadsNothing();
  void openLoadsTheChosenLogAndWritesItsReports();
  void openStartsInTheLastFolder();
  void recentLogsAreRememberedAcrossRuns();
  void recentLogOpensAndAGoneOneIsDropped();
  void recentLogOpenedByARelativeNameOpensFromAnotherFolder();
  void namesThatAreNoUtf8_data();
  void namesThatAreNoUtf8();
  void exportWritesTheChart_data();
  void exportWritesTheChart();
  void reportSwitchClickedTwiceEndsOn();
  void reportSwitchOffWritesAndTouchesNoFile();
  void reportSwitchOffDuringALoadStopsBlocksAndLines();
  void commentIsReadAsEachLineIsWritten();
  void dropLoadsTheFirstFileOnly();
  void noSecondLoadWhileOneRuns();
  void unreadableLogIsToldAndTheWindowStaysAsItWas();
  void unwritableReportIsToldAndTheLogStillLoads();
  void reportPathThatIsTheLogIsTold();
  void infoIsModeless();
  void exitEndsAtOnceWithInfoOpen();
  void exitDuringALoadStopsIt();
  void closingTheWindowWaitsForInfo();
};

void CommandsTest::menusAsLaidOut() {
  MainWindow window;
  // Texts as the program has them, with a mnemonic each.
  const auto shown = [](const QString& text) {
    // Strips the single '&' mnemonic marker: "&File" gives "File", while "File" or "&&File" gives
    // a "no one mnemonic in" text that cannot equal the expected one and names the faulty text.
    return text.count(u'&') == 1 ? QString(text).remove(u'&') : QStringLiteral("no one mnemonic in ") + text;
  };
  QCOMPARE(shown(Find<QMenu>(window, kFileMenu)->title()), QStringLiteral("File"));
  QCOMPARE(shown(Action(window, kOpenCommand)->text()), QStringLiteral("Open"));
  // The expected text ends in the single ellipsis character U+2026, not in three dots.
  QCOMPARE(shown(Action(window, kExportCommand)->text()), QStringLiteral("Export Chart\u2026"));
  QCOMPARE(shown(Action(window, kExitCommand)->text()), QStringLiteral("Exit"));
  QCOMPARE(shown(Find<QMenu>(window, kSettingsMenu)->title()), QStringLiteral("Settings"));
  QCOMPARE(shown(Action(window, kReportSwitch)->text()), QStringLiteral("Write TLM File"));
  // A fresh window starts with the report switch checked.
  QVERIFY(Action(window, kReportSwitch)->isChecked());
  QCOMPARE(shown(Find<QMenu>(window, kViewMenu)->title()), QStringLiteral("View"));
  QAction* info = Action(window, kInfoCommand);
  QCOMPARE(shown(info->text()), QStringLiteral("Info"));
  QVERIFY(!info->menu());  // acts directly
  // File and Settings where they were; Info last.
  const QList<QAction*> bar = window.menuBar()->actions();
  // Four entries on the bar; the one between Settings and Info is not checked here.
  QCOMPARE(bar.size(), 4);
  QCOMPARE(bar[0], Find<QMenu>(window, kFileMenu)->menuAction());
  QCOMPARE(bar[1], Find<QMenu>(window, kSettingsMenu)->menuAction());
  QCOMPARE(bar.last(), info);
}

void CommandsTest::keysRunTheCommands() {
  ScriptedDialog dialog;
  MainWindow window(&dialog);
  window.show();
  // Shortcuts reach only the active window, so the key clicks must wait until it is active.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(Action(window, kOpenCommand)->shortcut(), QKeySequence(QKeySequence::Open));
  QCOMPARE(Action(window, kExitCommand)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

  // The key is sent to a child box, not the window itself, so the shortcut must work with focus
  // anywhere inside it.
  QTest::keyClick(Find<QWidget>(window, kHexDumpBox), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(dialog.shown, 1);
  QTest::keyClick(Find<QWidget>(window, kCommentBox), Qt::Key_F1);
  QCOMPARE(VisibleInfoWindows().size(), 1);
  // Closing Info first leaves the main window as the one Ctrl+Q has to close.
  for (InfoWindow* info : VisibleInfoWindows()) info->close();
  // Ctrl+Q is sent inside the loop because Exit ends by quitting the application; RunEventLoop
  // returns true only when that quit comes before the guard.
  QVERIFY(RunEventLoop([&] {
    window.activateWindow();
    QTest::keyClick(Find<QWidget>(window, kRecordScrollBar), Qt::Key_Q, Qt::ControlModifier);
  }));
  QVERIFY(!window.isVisible());
}

void CommandsTest::openThenCancelEmptiesBoxesAndLoadsNothing() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  MainWindow window(&dialog);
  // The first Open loads a three-record log, so the later Cancel has boxes and records to act on.
  dialog.answer = log.Path();
  Action(window, kOpenCommand)->trigger();
  QCOMPARE(BoxText(window, kPathBox), log.Path());

  // An empty answer is how the scripted dialog cancels.
  dialog.answer = QString();
  Action(window, kOpenCommand)->trigger();
  QCOMPARE(dialog.shown, 2);
  // The filter reaches the dialog in the "|" form, caption and pattern alternating.
  QCOMPARE(dialog.filterShown,
           QStringLiteral("Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
  for (const QString& emptied :
       QStringList{Indexed(kValueBox, 0), Indexed(kValueBox, 1), Indexed(kValueBox, 2), Indexed(kValueBox, 3), kPathBox}) {
    QVERIFY2(BoxText(window, emptied).isEmpty(), qPrintable(emptied));
  }
  QCOMPARE(BoxText(window, Indexed(kValueBox, 4)), QStringLiteral("3.24"));  // boxes 4 to 6 keep theirs
  // Counter and record count stay at 3: Cancel clears the boxes but keeps the loaded log.
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
  QCOMPARE(window.RecordCount(), 3);
}

void CommandsTest::openLoadsTheChosenLogAndWritesItsReports() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  dialog.answer = log.Path();
  MainWindow window(&dialog);
  // Set before Open, so each record's CSV line carries it in its comment field.
  Find<QLineEdit>(window, kCommentBox)->setText(QStringLiteral("DL1AB"));
  Action(window, kOpenCommand)->trigger();

  QCOMPARE(BoxText(window, kPathBox), log.Path());
  QCOMPARE(window.RecordCount(), 3);
  const std::string report = fixtures::ReadFile(log.Folder().File("pass.tlm"));
  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(report, kBlockMarker), 3);
  // Four CRLF line ends: one header plus one line for each of the 3 records.
  QCOMPARE(Count(csv, "\r\n"), 4);
  // The comment is a whole field between commas on each of the 3 record lines.
  QCOMPARE(Count(csv, ",DL1AB,"), 3);
}

void CommandsTest::openStartsInTheLastFolder() {
  // The braces end the first window before the second is built, as two runs of the program would,
  // so the folder can only come from what the first one remembered.
  const testing::UserConfigFolder config;  // no recent logs, no last folder
  const LogFile log("pass.kss", ThreeRecordLog());
  {
    ScriptedDialog dialog;
    dialog.answer = log.Path();
    MainWindow window(&dialog);
    Action(window, kOpenCommand)->trigger();
    QCOMPARE(dialog.folderShown, QString());  // nothing chosen yet
  }
  // The next run's dialog starts in the folder of the file chosen last.
  ScriptedDialog dialog;
  MainWindow window(&dialog);
  Action(window, kOpenCommand)->trigger();
  QCOMPARE(dialog.folderShown, QString::fromStdString(log.Folder().Path()));
}

// Recent-log entries are the File menu's actions named kRecentLog, kept in menu order.
QStringList RecentLogTexts(const MainWindow& window) {
  QStringList texts;
  for (QAction* action : Find<QMenu>(window, kFileMenu)->actions()) {
    if (action->objectName() == QLatin1String(kRecentLog)) texts.push_back(action->text());
  }
  return texts;
}

void CommandsTest::recentLogsAreRememberedAcrossRuns() {
  const testing::UserConfigFolder config;  // no recent logs, no last folder
  std::vector<std::unique_ptr<LogFile>> logs;
  // Ten logs, pass1 to pass10, each with i untimed records: more than the list keeps.
  for (int i = 1; i <= 10; ++i) logs.push_back(std::make_unique<LogFile>(QStringLiteral("pass%1.kss").arg(i).toStdString(), UntimedLog(i)));
  {
    MainWindow window;
    // Both OpenLog and a drop on the chart add the file to the list.
    window.OpenLog(logs[0]->Raw());
    Drop(Find<ChannelChart>(window, kChart), {logs[1]->Raw()});
    const QStringList texts = RecentLogTexts(window);
    QCOMPARE(texts.size(), 2);
    // Each entry is "&", its position, two spaces and the full path.
    QCOMPARE(texts[0], QStringLiteral("&1  ") + logs[1]->Path());  // the newest first
    QCOMPARE(texts[1], QStringLiteral("&2  ") + logs[0]->Path());
    // Opening logs[2] to logs[9] pushes the list past its limit.
    for (std::size_t i = 2; i < logs.size(); ++i) window.OpenLog(logs[i]->Raw());
    window.OpenLog(logs[5]->Raw());  // once only, at the top
  }
  const MainWindow window;
  const QStringList texts = RecentLogTexts(window);
  // Order opened 0..9 then 5 gives newest first 5,9,8,7,6,4,3,2,1,0; eight are kept, so logs[1]
  // and logs[0] drop out.
  QCOMPARE(texts.size(), 8);
  QVERIFY(texts[0].endsWith(logs[5]->Path()));
  QVERIFY(texts[1].endsWith(logs[9]->Path()));
  // filter() matches substrings; one match shows the reopened log moved to the top and was not
  // added twice.
  QCOMPARE(texts.filter(logs[5]->Path()).size(), 1);
  QVERIFY(!texts.join(u' ').contains(logs[0]->Path()));
}

void CommandsTest::recentLogOpensAndAGoneOneIsDropped() {
  const testing::UserConfigFolder config;  // no recent logs, no last folder
  const LogFile kept("kept.kss", UntimedLog(4));
  auto gone = std::make_unique<LogFile>("gone.kss", UntimedLog(2));
  const std::string gonePath = gone->Raw();
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(kept.Raw());
  window.OpenLog(gonePath);
  // Destroyed after both opens; the later ENOENT shows its file is gone when its entry is used.
  gone.reset();

  // value() returns nullptr for an index past the last entry.
  const auto recent = [&window](int index) {
    QList<QAction*> actions;
    for (QAction* action : Find<QMenu>(window, kFileMenu)->actions()) {
      if (action->objectName() == QLatin1String(kRecentLog)) actions.push_back(action);
    }
    return actions.value(index);
  };
  // Newest first the list is gone, kept, so index 1 is kept; opening it moves it to the top and
  // gone drops to index 1.
  recent(1)->trigger();  // kept.kss
  QCOMPARE(window.RecordCount(), 4);
  QCOMPARE(BoxText(window, kPathBox), kept.Path());
  QCOMPARE(RecentLogTexts(window).size(), 2);

  recent(1)->trigger();  // gone.kss: told, and no longer offered
  QCOMPARE(messages.failures.size(), std::size_t{1});
  // ENOENT is the errno for a file that does not exist.
  QCOMPARE(messages.failures[0].errorNumber, ENOENT);
  // The entry that failed is removed, leaving kept alone.
  QCOMPARE(RecentLogTexts(window), QStringList{QStringLiteral("&1  ") + kept.Path()});
}

void CommandsTest::recentLogOpenedByARelativeNameOpensFromAnotherFolder() {
  const testing::UserConfigFolder config;  // no recent logs
  const LogFile log("pass.kss", UntimedLog(4));
  const std::filesystem::path before = std::filesystem::current_path();
  // The process moves into the log's folder so the bare name below resolves there.
  std::filesystem::current_path(log.Folder().Path());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog("pass.kss");  // as `zevorin-kvt pass.kss` in the log's folder
  std::filesystem::current_path(before);  // the program was started in folder A, the user is now elsewhere

  // The entry shows the absolute path although OpenLog got a relative name, so the name is
  // resolved when it is remembered.
  QCOMPARE(RecentLogTexts(window), QStringList{QStringLiteral("&1  ") + log.Path()});
  // Only one recent entry exists, so this triggers exactly that one.
  for (QAction* action : Find<QMenu>(window, kFileMenu)->actions()) {
    if (action->objectName() == QLatin1String(kRecentLog)) action->trigger();
  }
  QCOMPARE(messages.failures.size(), std::size_t{0});
  // The log is opened from its absolute path, not from the current folder, which no longer holds
  // it.
  QCOMPARE(window.LogPath(), log.Raw());
  QCOMPARE(window.RecordCount(), 4);
}

// The same test runs twice: once through the Open dialog, once by a drop on the chart.
void CommandsTest::namesThatAreNoUtf8_data() {
  QTest::addColumn<bool>("dropped");
  QTest::newRow("Open") << false;
  QTest::newRow("drop") << true;
}

void CommandsTest::namesThatAreNoUtf8() {
  QFETCH(bool, dropped);
  const LogFile log("lat\xe9.kss", ThreeRecordLog());  // Latin-1 "latin"
  ScriptedDialog dialog;
  dialog.answer = QFile::decodeName(QByteArray::fromStdString(log.Raw()));  // as a dialog shows the name
  // The decoded name holds U+FFFD, so turning that QString back into bytes cannot give the real
  // name; the window must still open the very file.
  QVERIFY(dialog.answer.contains(QChar::ReplacementCharacter));
  RecordedMessages messages;
  MainWindow window(&dialog, &messages);
  if (dropped) {
    Drop(Find<ChannelChart>(window, kChart), {log.Raw()});
  } else {
    Action(window, kOpenCommand)->trigger();
  }
  QCOMPARE(messages.failures.size(), std::size_t{0});
  // LogPath is compared byte for byte with the raw name.
  QCOMPARE(window.LogPath(), log.Raw());
  QCOMPARE(window.RecordCount(), 3);
  // The report name keeps the same byte as the log's name.
  QVERIFY(std::filesystem::exists(log.Folder().File("lat\xe9.tlm")));
}

// Each row gives a file name and the bytes its file must start with; the PDF row has an upper-case
// suffix, so the suffix must be matched without regard to case.
void CommandsTest::exportWritesTheChart_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("start");
  QTest::newRow("PNG") << "chart.png" << QByteArray("\x89PNG");
  QTest::newRow("SVG") << "chart.svg" << QByteArray("<?xml");
  QTest::newRow("PDF") << "chart.PDF" << QByteArray("%PDF");
}

void CommandsTest::exportWritesTheChart() {
  QFETCH(QString, name);
  QFETCH(QByteArray, start);
  const LogFile log("pass1.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  // section(u'/', 0, -2) drops the last path part, giving the log's folder, to which the row's
  // name is added.
  dialog.exportAnswer = log.Path().section(u'/', 0, -2) + u'/' + name;
  RecordedMessages messages;
  MainWindow window(&dialog, &messages);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.OpenLog(log.Raw());
  Action(window, kExportCommand)->trigger();

  QCOMPARE(dialog.exportTitleShown, QStringLiteral("Export Chart"));
  // The suggested name is the log's base name with .png in the log's folder, whatever format is
  // picked.
  QCOMPARE(dialog.suggestionShown, QString::fromStdString(log.Folder().File("pass1.png")));
  QVERIFY(dialog.filterShown.contains(QStringLiteral("*.svg")));
  // No notice was shown, so the export ended without a message.
  QCOMPARE(messages.notices, QStringList());
  const std::string bytes = fixtures::ReadFile(dialog.exportAnswer.toStdString());
  // On failure the first 8 bytes of the file are printed.
  QVERIFY2(QByteArray::fromStdString(bytes).startsWith(start), bytes.substr(0, 8).c_str());
  // The drawing's texts can be read back from SVG: the channel, the log and the dates.
  if (name.endsWith(QStringLiteral(".svg"))) {
    for (const char* text : {"+10V Battery Bus (V)", "pass1.kss: records 1 to 3, 2008-03-29 14:22:31 to 14:22:36 UTC"}) {
      QVERIFY2(bytes.find(text) != std::string::npos, text);
    }
  }
}

// Each trigger flips the checkable switch: on, off, on again.
void CommandsTest::reportSwitchClickedTwiceEndsOn() {
  MainWindow window;
  QAction* writeTlm = Action(window, kReportSwitch);
  writeTlm->trigger();
  QVERIFY(!writeTlm->isChecked());
  writeTlm->trigger();
  QVERIFY(writeTlm->isChecked());
}

void CommandsTest::reportSwitchOffWritesAndTouchesNoFile() {
  const LogFile log("pass.kss", ThreeRecordLog());
  // A report with known content stands in the way; with the switch off it must stay byte for byte
  // as it was.
  fixtures::WriteFile(log.Folder().File("pass.tlm"), fixtures::BytesOf("earlier report"));
  MainWindow window;
  // The switch is turned off before the load starts.
  Action(window, kReportSwitch)->trigger();
  window.OpenLog(log.Raw());

  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")), std::string("earlier report"));
  // No CSV report is created while the switch is off.
  QVERIFY(!std::filesystem::exists(log.Folder().File("pass.csv")));
}

void CommandsTest::reportSwitchOffDuringALoadStopsBlocksAndLines() {
  const LogFile log("pass.kss", UntimedLog(4));
  MainWindow window;
  // A zero yield interval makes the load return to the event loop after each record, so the queued
  // single shot runs between records.
  window.SetYieldInterval(std::chrono::milliseconds(0));
  QTimer::singleShot(0, &window, [&] { Action(window, kReportSwitch)->trigger(); });  // at the first yield
  window.OpenLog(log.Raw());

  QCOMPARE(window.RecordCount(), 4);
  // One block and two CSV lines: the first record was written before the switch went off, yet all
  // 4 records still load.
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.tlm")), kBlockMarker), 1);
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), 2);  // header and the first line
}

void CommandsTest::commentIsReadAsEachLineIsWritten() {
  const LogFile log("pass.kss", UntimedLog(3));
  MainWindow window;
  auto* text7 = Find<QLineEdit>(window, kCommentBox);
  text7->setText(QStringLiteral("OLD"));
  window.SetYieldInterval(std::chrono::milliseconds(0));
  // Runs at the first yield, after the first record's line was written with "OLD".
  QTimer::singleShot(0, &window, [&] { text7->setText(QStringLiteral("NEW, portable")); });
  window.OpenLog(log.Raw());

  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(csv, ",OLD,"), 1);
  // The new comment holds a comma, so it is written quoted; 3 records give 1 "OLD" line and 2
  // quoted ones.
  QCOMPARE(Count(csv, ",\"NEW, portable\","), 2);
}

void CommandsTest::dropLoadsTheFirstFileOnly() {
  const LogFile good("pass.kss", ThreeRecordLog());
  const LogFile bad("bad.kss", NoKissFileLog());
  const LogFile other("other.kss", UntimedLog(7));
  ScriptedDialog dialog;
  dialog.answer = good.Path();
  MainWindow window(&dialog);
  Action(window, kOpenCommand)->trigger();

  // The first file ends with "no kiss file"; the path box keeps the log opened by the dialog.
  Drop(Find<ChannelChart>(window, kChart), {bad.Raw(), other.Raw()});
  // LogPath follows the drop even when the file turns out not to be a log.
  QCOMPARE(window.LogPath(), bad.Raw());
  QCOMPARE(BoxText(window, kRouteBox), QStringLiteral("no kiss file"));
  QCOMPARE(BoxText(window, kPathBox), good.Path());
  QVERIFY(!std::filesystem::exists(other.Folder().File("other.tlm")));

  // This time other.kss is first and loads its 7 records, while good.kss is ignored.
  Drop(Find<ChannelChart>(window, kChart), {other.Raw(), good.Raw()});
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 7"));
  // The path box still shows the log chosen with Open, as neither drop changed it.
  QCOMPARE(BoxText(window, kPathBox), good.Path());
}

void CommandsTest::noSecondLoadWhileOneRuns() {
  const LogFile first("first.kss", UntimedLog(3));
  const LogFile second("second.kss", UntimedLog(7));
  ScriptedDialog dialog;
  dialog.answer = second.Path();
  MainWindow window(&dialog);
  window.SetYieldInterval(std::chrono::milliseconds(0));
  bool openEnabledDuringLoad = true;
  // At the first yield of the first load, the test records whether Open is enabled, then tries
  // both Open and a drop of the second log.
  QTimer::singleShot(0, &window, [&] {
    openEnabledDuringLoad = Action(window, kOpenCommand)->isEnabled();
    Action(window, kOpenCommand)->trigger();
    Drop(Find<ChannelChart>(window, kChart), {second.Raw()});
  });
  window.OpenLog(first.Raw());

  // Open is off during a load, its trigger shows no dialog, and the drop is ignored too: the
  // window still holds first.kss with 3 records.
  QVERIFY(!openEnabledDuringLoad);
  QCOMPARE(dialog.shown, 0);
  QCOMPARE(window.LogPath(), first.Raw());
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
  // Open is enabled again once the load is over.
  QVERIFY(Action(window, kOpenCommand)->isEnabled());
}

void CommandsTest::unreadableLogIsToldAndTheWindowStaysAsItWas() {
  const LogFile log("pass.kss", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Raw());
  const std::string missing = log.Folder().File("missing.kss");
  // The second open names a file that does not exist in the same folder.
  window.OpenLog(missing);

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, missing);
  QCOMPARE(messages.failures[0].errorNumber, ENOENT);
  QCOMPARE(messages.failures[0].operation, kvt::IoOperation::Open);
  // The failed open carries no consequence text, as nothing in the window changed.
  QCOMPARE(messages.consequences[0], QString());
  // The earlier log stays loaded and shown.
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
  QCOMPARE(BoxText(window, Indexed(kValueBox, 4)), QStringLiteral("3.24"));
  QCOMPARE(window.RecordCount(), 3);
  QVERIFY(Action(window, kOpenCommand)->isEnabled());
  // No busy cursor is left behind by the failed open.
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void CommandsTest::unwritableReportIsToldAndTheLogStillLoads() {
  const LogFile log("pass.kss", ThreeRecordLog());
  // A folder with the report's name makes creating the report fail with EISDIR.
  std::filesystem::create_directory(log.Folder().File("pass.tlm"));  // no file can be created there
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Raw());

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, log.Folder().File("pass.tlm"));
  QCOMPARE(messages.failures[0].errorNumber, EISDIR);
  QCOMPARE(messages.failures[0].operation, kvt::IoOperation::Create);
  // The user learns that the log is shown all the same, and how to stop the reports.
  QCOMPARE(messages.consequences[0], QStringLiteral("The log is shown without its reports. Settings \u2192 Write TLM "
                                                    "File switches the reports off."));
  // All 3 records load although the report could not be written.
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
}

void CommandsTest::reportPathThatIsTheLogIsTold() {
  // The log itself is named pass.tlm, so its report path is the log's own path.
  const LogFile log("pass.tlm", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Raw());

  // One notice, naming the path, tells of the clash.
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY(messages.notices[0].contains(log.Path()));
  QCOMPARE(window.RecordCount(), 3);
  // The log keeps its size, so no report was written over it.
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")).size(), ThreeRecordLog().size());
}

void CommandsTest::infoIsModeless() {
  MainWindow window;
  window.show();
  Action(window, kInfoCommand)->trigger();
  QCOMPARE(VisibleInfoWindows().size(), 1);
  const InfoWindow* info = VisibleInfoWindows().first();
  QVERIFY(!info->isModal());
  // No modal widget is active while Info is open.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(window.isEnabled());
  Action(window, kInfoCommand)->trigger();  // the same window again
  QCOMPARE(VisibleInfoWindows().size(), 1);
}

void CommandsTest::exitEndsAtOnceWithInfoOpen() {
  MainWindow window;
  window.show();
  Action(window, kInfoCommand)->trigger();
  // Exit ends the loop before the guard even while Info is open.
  QVERIFY(RunEventLoop([&] { Action(window, kExitCommand)->trigger(); }));
  // Every top-level window, Info included, is hidden afterwards; the loop variable shadows the
  // main window's name.
  for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void CommandsTest::exitDuringALoadStopsIt() {
  const LogFile log("pass.kss", UntimedLog(5));
  MainWindow window;
  window.show();
  window.SetYieldInterval(std::chrono::milliseconds(0));
  // Starts non-empty so the test can see OpenLog's result replace it with an empty optional.
  std::optional<kvt::LoadSummary> summary{kvt::LoadSummary{}};
  QVERIFY(RunEventLoop([&] {
    // Queued from inside the loop, so Exit runs at the load's first yield.
    QTimer::singleShot(0, &window, [&] { Action(window, kExitCommand)->trigger(); });
    summary = window.OpenLog(log.Raw());
  }));
  // An empty optional is what OpenLog returns for a stopped load.
  QVERIFY(!summary);  // stopped
  QVERIFY(!window.isVisible());
  QVERIFY(!window.Loading());
  QVERIFY(window.RecordCount() < 5);
  // The report files were closed with what was written.
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), window.RecordCount() + 1);
}

void CommandsTest::closingTheWindowWaitsForInfo() {
  MainWindow window;
  window.show();
  // lastWindowClosed fires only once no shown top-level window is left; while Info is shown it
  // must not fire.
  QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
  int closedWhileInfoOpen = -1;
  QVERIFY(RunEventLoop([&] {
    Action(window, kInfoCommand)->trigger();
    window.close();
    // processEvents lets the close take effect before the signal is counted.
    QApplication::processEvents();
    closedWhileInfoOpen = lastClosed.count();
    // Closing Info makes it the last window, firing the signal once and ending the loop before the
    // guard.
    for (InfoWindow* info : VisibleInfoWindows()) info->close();
  }));
  QCOMPARE(closedWhileInfoOpen, 0);
  QCOMPARE(lastClosed.count(), 1);
}

}  // namespace kvt::ui

// QTEST_MAIN creates the QApplication and runs each private slot as a test.
QTEST_MAIN(kvt::ui::CommandsTest)
#include "commands_test.moc"
