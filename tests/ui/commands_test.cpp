// The main window's commands: Open (with Cancel), the report switch, drops
// onto the chart, Exit, Info and the close box, and files that fail.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <filesystem>

#include "tests/ui/window_fixtures.h"
#include "ui/channel_chart.h"
#include "ui/info_window.h"

namespace kvt::ui {
namespace {

using namespace testing;

constexpr std::string_view kBlockMarker = "EDAC               :";

QAction* Action(const QObject& window, const char* name) { return Find<QAction>(window, QLatin1String(name)); }

void Drop(QWidget* target, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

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
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&guardFired] {
    guardFired = true;
    QApplication::exit(1);
  });
  guard.start(20000);
  QTimer::singleShot(0, during);
  QApplication::exec();
  return !guardFired;
}

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

  StartFolder folder_;

 private slots:
  void menusAsLaidOut();
  void openThenCancelEmptiesBoxesAndLoadsNothing();
  void openLoadsTheChosenLogAndWritesItsReports();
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
  QCOMPARE(Find<QMenu>(window, QStringLiteral("MnuFile"))->title(), QStringLiteral("File"));
  QCOMPARE(Action(window, "MenuFileOpen")->text(), QStringLiteral("Open"));
  QCOMPARE(Action(window, "MenuFileExit")->text(), QStringLiteral("Exit"));
  QCOMPARE(Find<QMenu>(window, QStringLiteral("MnuSettings"))->title(), QStringLiteral("Settings"));
  QCOMPARE(Action(window, "WriteTLMFile")->text(), QStringLiteral("Write TLM File"));
  QVERIFY(Action(window, "WriteTLMFile")->isChecked());
  QAction* info = Action(window, "MnuInfo");
  QCOMPARE(info->text(), QStringLiteral("Info"));
  QVERIFY(!info->menu());  // acts directly
  const QList<QAction*> bar = window.menuBar()->actions();
  QCOMPARE(bar.size(), 3);
  QCOMPARE(bar.last(), info);
}

void CommandsTest::openThenCancelEmptiesBoxesAndLoadsNothing() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  MainWindow window(&dialog);
  dialog.answer = log.Path();
  Action(window, "MenuFileOpen")->trigger();
  QCOMPARE(BoxText(window, QStringLiteral("Text4")), log.Path());

  dialog.answer = QString();
  Action(window, "MenuFileOpen")->trigger();
  QCOMPARE(dialog.shown, 2);
  QCOMPARE(dialog.filterShown,
           QStringLiteral("Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
  for (const char* emptied : {"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text4"}) {
    QVERIFY2(BoxText(window, QLatin1String(emptied)).isEmpty(), emptied);
  }
  QCOMPARE(BoxText(window, QStringLiteral("Text1_4")), QStringLiteral("3.24"));  // boxes 4 to 6 keep theirs
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QCOMPARE(window.RecordCount(), 3);
}

void CommandsTest::openLoadsTheChosenLogAndWritesItsReports() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  dialog.answer = log.Path();
  MainWindow window(&dialog);
  Find<QLineEdit>(window, QStringLiteral("Text7"))->setText(QStringLiteral("DL1AB"));
  Action(window, "MenuFileOpen")->trigger();

  QCOMPARE(BoxText(window, QStringLiteral("Text4")), log.Path());
  QCOMPARE(window.RecordCount(), 3);
  const std::string report = fixtures::ReadFile(log.Folder().File("pass.tlm"));
  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(report, kBlockMarker), 3);
  QCOMPARE(Count(csv, "\r\n"), 4);
  QCOMPARE(Count(csv, ",DL1AB,"), 3);
}

void CommandsTest::reportSwitchClickedTwiceEndsOn() {
  MainWindow window;
  QAction* writeTlm = Action(window, "WriteTLMFile");
  writeTlm->trigger();
  QVERIFY(!writeTlm->isChecked());
  writeTlm->trigger();
  QVERIFY(writeTlm->isChecked());
}

void CommandsTest::reportSwitchOffWritesAndTouchesNoFile() {
  const LogFile log("pass.kss", ThreeRecordLog());
  fixtures::WriteFile(log.Folder().File("pass.tlm"), fixtures::BytesOf("earlier report"));
  MainWindow window;
  Action(window, "WriteTLMFile")->trigger();
  window.OpenLog(log.Path());

  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")), std::string("earlier report"));
  QVERIFY(!std::filesystem::exists(log.Folder().File("pass.csv")));
}

void CommandsTest::reportSwitchOffDuringALoadStopsBlocksAndLines() {
  const LogFile log("pass.kss", UntimedLog(4));
  MainWindow window;
  window.SetYieldInterval(std::chrono::milliseconds(0));
  QTimer::singleShot(0, &window, [&] { Action(window, "WriteTLMFile")->trigger(); });  // at the first yield
  window.OpenLog(log.Path());

  QCOMPARE(window.RecordCount(), 4);
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.tlm")), kBlockMarker), 1);
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), 2);  // header and the first line
}

void CommandsTest::commentIsReadAsEachLineIsWritten() {
  const LogFile log("pass.kss", UntimedLog(3));
  MainWindow window;
  auto* text7 = Find<QLineEdit>(window, QStringLiteral("Text7"));
  text7->setText(QStringLiteral("OLD"));
  window.SetYieldInterval(std::chrono::milliseconds(0));
  QTimer::singleShot(0, &window, [&] { text7->setText(QStringLiteral("NEW, portable")); });
  window.OpenLog(log.Path());

  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(csv, ",OLD,"), 1);
  QCOMPARE(Count(csv, ",\"NEW, portable\","), 2);
}

void CommandsTest::dropLoadsTheFirstFileOnly() {
  const LogFile good("pass.kss", ThreeRecordLog());
  const LogFile bad("bad.kss", NoKissFileLog());
  const LogFile other("other.kss", UntimedLog(7));
  ScriptedDialog dialog;
  dialog.answer = good.Path();
  MainWindow window(&dialog);
  Action(window, "MenuFileOpen")->trigger();

  // The first file ends with "no kiss file", so the view keeps what it showed:
  // the channel names were not shown anew (which empties boxes 0 to 3), the path box did not change.
  Drop(Find<ChannelChart>(window, QStringLiteral("MSChart1")), {bad.Path(), other.Path()});
  QCOMPARE(QString::fromStdString(window.LogPath()), bad.Path());
  QCOMPARE(BoxText(window, QStringLiteral("Text3_3")), QStringLiteral("no kiss file"));
  QCOMPARE(BoxText(window, QStringLiteral("Text1_0")), QStringLiteral("8.17"));
  QCOMPARE(BoxText(window, QStringLiteral("Text4")), good.Path());
  QVERIFY(!std::filesystem::exists(other.Folder().File("other.tlm")));

  Drop(Find<ChannelChart>(window, QStringLiteral("MSChart1")), {other.Path(), good.Path()});
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 7"));
  QCOMPARE(BoxText(window, QStringLiteral("Text4")), good.Path());
}

void CommandsTest::noSecondLoadWhileOneRuns() {
  const LogFile first("first.kss", UntimedLog(3));
  const LogFile second("second.kss", UntimedLog(7));
  ScriptedDialog dialog;
  dialog.answer = second.Path();
  MainWindow window(&dialog);
  window.SetYieldInterval(std::chrono::milliseconds(0));
  bool openEnabledDuringLoad = true;
  QTimer::singleShot(0, &window, [&] {
    openEnabledDuringLoad = Action(window, "MenuFileOpen")->isEnabled();
    Action(window, "MenuFileOpen")->trigger();
    Drop(Find<ChannelChart>(window, QStringLiteral("MSChart1")), {second.Path()});
  });
  window.OpenLog(first.Path());

  QVERIFY(!openEnabledDuringLoad);
  QCOMPARE(dialog.shown, 0);
  QCOMPARE(QString::fromStdString(window.LogPath()), first.Path());
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QVERIFY(Action(window, "MenuFileOpen")->isEnabled());
}

void CommandsTest::unreadableLogIsToldAndTheWindowStaysAsItWas() {
  const LogFile log("pass.kss", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Path());
  const std::string missing = log.Folder().File("missing.kss");
  window.OpenLog(QString::fromStdString(missing));

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, missing);
  QCOMPARE(messages.failures[0].errorNumber, ENOENT);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QCOMPARE(BoxText(window, QStringLiteral("Text1_4")), QStringLiteral("3.24"));
  QCOMPARE(window.RecordCount(), 3);
  QVERIFY(Action(window, "MenuFileOpen")->isEnabled());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void CommandsTest::unwritableReportIsToldAndTheLogStillLoads() {
  const LogFile log("pass.kss", ThreeRecordLog());
  std::filesystem::create_directory(log.Folder().File("pass.tlm"));  // no file can be created there
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Path());

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, log.Folder().File("pass.tlm"));
  QCOMPARE(messages.failures[0].errorNumber, EISDIR);
  QCOMPARE(BoxText(window, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
}

void CommandsTest::reportPathThatIsTheLogIsTold() {
  const LogFile log("pass.tlm", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.OpenLog(log.Path());

  QCOMPARE(messages.notices.size(), 1);
  QVERIFY(messages.notices[0].contains(log.Path()));
  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")).size(), ThreeRecordLog().size());
}

void CommandsTest::infoIsModeless() {
  MainWindow window;
  window.show();
  Action(window, "MnuInfo")->trigger();
  QCOMPARE(VisibleInfoWindows().size(), 1);
  const InfoWindow* info = VisibleInfoWindows().first();
  QVERIFY(!info->isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(window.isEnabled());
  Action(window, "MnuInfo")->trigger();  // the same window again
  QCOMPARE(VisibleInfoWindows().size(), 1);
}

void CommandsTest::exitEndsAtOnceWithInfoOpen() {
  MainWindow window;
  window.show();
  Action(window, "MnuInfo")->trigger();
  QVERIFY(RunEventLoop([&] { Action(window, "MenuFileExit")->trigger(); }));
  for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void CommandsTest::exitDuringALoadStopsIt() {
  const LogFile log("pass.kss", UntimedLog(5));
  MainWindow window;
  window.show();
  window.SetYieldInterval(std::chrono::milliseconds(0));
  std::optional<kvt::LoadSummary> summary{kvt::LoadSummary{}};
  QVERIFY(RunEventLoop([&] {
    QTimer::singleShot(0, &window, [&] { Action(window, "MenuFileExit")->trigger(); });
    summary = window.OpenLog(log.Path());
  }));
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
  QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
  int closedWhileInfoOpen = -1;
  QVERIFY(RunEventLoop([&] {
    Action(window, "MnuInfo")->trigger();
    window.close();
    QApplication::processEvents();
    closedWhileInfoOpen = lastClosed.count();
    for (InfoWindow* info : VisibleInfoWindows()) info->close();
  }));
  QCOMPARE(closedWhileInfoOpen, 0);
  QCOMPARE(lastClosed.count(), 1);
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::CommandsTest)
#include "commands_test.moc"
