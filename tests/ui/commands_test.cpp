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

QAction* Action(const QObject& form, const char* name) { return Find<QAction>(form, QLatin1String(name)); }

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

QList<Info*> VisibleInfoWindows() {
  QList<Info*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* info = qobject_cast<Info*>(window); info && info->isVisible()) windows.push_back(info);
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
  Form1 form;
  QCOMPARE(Find<QMenu>(form, QStringLiteral("MnuFile"))->title(), QStringLiteral("File"));
  QCOMPARE(Action(form, "MenuFileOpen")->text(), QStringLiteral("Open"));
  QCOMPARE(Action(form, "MenuFileExit")->text(), QStringLiteral("Exit"));
  QCOMPARE(Find<QMenu>(form, QStringLiteral("MnuSettings"))->title(), QStringLiteral("Settings"));
  QCOMPARE(Action(form, "WriteTLMFile")->text(), QStringLiteral("Write TLM File"));
  QVERIFY(Action(form, "WriteTLMFile")->isChecked());
  QAction* info = Action(form, "MnuInfo");
  QCOMPARE(info->text(), QStringLiteral("Info"));
  QVERIFY(!info->menu());  // acts directly
  const QList<QAction*> bar = form.menuBar()->actions();
  QCOMPARE(bar.size(), 3);
  QCOMPARE(bar.last(), info);
}

void CommandsTest::openThenCancelEmptiesBoxesAndLoadsNothing() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  Form1 form(&dialog);
  dialog.answer = log.Path();
  Action(form, "MenuFileOpen")->trigger();
  QCOMPARE(BoxText(form, QStringLiteral("Text4")), log.Path());

  dialog.answer = QString();
  Action(form, "MenuFileOpen")->trigger();
  QCOMPARE(dialog.shown, 2);
  QCOMPARE(dialog.nameShown, QString());
  QCOMPARE(dialog.filterShown,
           QStringLiteral("Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
  QCOMPARE(dialog.filterIndexShown, 1);
  for (const char* emptied : {"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text4"}) {
    QVERIFY2(BoxText(form, QLatin1String(emptied)).isEmpty(), emptied);
  }
  QCOMPARE(BoxText(form, QStringLiteral("Text1_4")), QStringLiteral("3.24"));  // boxes 4 to 6 keep theirs
  QCOMPARE(BoxText(form, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QCOMPARE(form.RecordCount(), 3);
}

void CommandsTest::openLoadsTheChosenLogAndWritesItsReports() {
  const LogFile log("pass.kss", ThreeRecordLog());
  ScriptedDialog dialog;
  dialog.answer = log.Path();
  Form1 form(&dialog);
  Find<QLineEdit>(form, QStringLiteral("Text7"))->setText(QStringLiteral("DL1AB"));
  Action(form, "MenuFileOpen")->trigger();

  QCOMPARE(BoxText(form, QStringLiteral("Text4")), log.Path());
  QCOMPARE(form.RecordCount(), 3);
  const std::string report = fixtures::ReadFile(log.Folder().File("pass.tlm"));
  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(report, kBlockMarker), 3);
  QCOMPARE(Count(csv, "\r\n"), 4);
  QCOMPARE(Count(csv, ",DL1AB,"), 3);
}

void CommandsTest::reportSwitchClickedTwiceEndsOn() {
  Form1 form;
  QAction* writeTlm = Action(form, "WriteTLMFile");
  writeTlm->trigger();
  QVERIFY(!writeTlm->isChecked());
  QVERIFY(!form.ReportSwitchOn());
  writeTlm->trigger();
  QVERIFY(writeTlm->isChecked());
  QVERIFY(form.ReportSwitchOn());
}

void CommandsTest::reportSwitchOffWritesAndTouchesNoFile() {
  const LogFile log("pass.kss", ThreeRecordLog());
  fixtures::WriteFile(log.Folder().File("pass.tlm"), fixtures::BytesOf("earlier report"));
  Form1 form;
  Action(form, "WriteTLMFile")->trigger();
  form.OpenLog(log.Path());

  QCOMPARE(form.RecordCount(), 3);
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")), std::string("earlier report"));
  QVERIFY(!std::filesystem::exists(log.Folder().File("pass.csv")));
}

void CommandsTest::reportSwitchOffDuringALoadStopsBlocksAndLines() {
  const LogFile log("pass.kss", UntimedLog(4));
  Form1 form;
  form.SetYieldInterval(std::chrono::milliseconds(0));
  QTimer::singleShot(0, &form, [&] { Action(form, "WriteTLMFile")->trigger(); });  // at the first yield
  form.OpenLog(log.Path());

  QCOMPARE(form.RecordCount(), 4);
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.tlm")), kBlockMarker), 1);
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), 2);  // header and the first line
}

void CommandsTest::commentIsReadAsEachLineIsWritten() {
  const LogFile log("pass.kss", UntimedLog(3));
  Form1 form;
  auto* text7 = Find<QLineEdit>(form, QStringLiteral("Text7"));
  text7->setText(QStringLiteral("OLD"));
  form.SetYieldInterval(std::chrono::milliseconds(0));
  QTimer::singleShot(0, &form, [&] { text7->setText(QStringLiteral("NEW, portable")); });
  form.OpenLog(log.Path());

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
  Form1 form(&dialog);
  Action(form, "MenuFileOpen")->trigger();

  // The first file ends with "no kiss file", so the view keeps what it showed:
  // InitChannels (which empties boxes 0 to 3) did not run, the path box did not change.
  Drop(Find<ChannelChart>(form, QStringLiteral("MSChart1")), {bad.Path(), other.Path()});
  QCOMPARE(QString::fromStdString(form.LogPath()), bad.Path());
  QCOMPARE(BoxText(form, QStringLiteral("Text3_3")), QStringLiteral("no kiss file"));
  QCOMPARE(BoxText(form, QStringLiteral("Text1_0")), QStringLiteral("8.17"));
  QCOMPARE(BoxText(form, QStringLiteral("Text4")), good.Path());
  QVERIFY(!std::filesystem::exists(other.Folder().File("other.tlm")));

  Drop(Find<ChannelChart>(form, QStringLiteral("MSChart1")), {other.Path(), good.Path()});
  QCOMPARE(BoxText(form, QStringLiteral("Text2")), QStringLiteral("#1 / 7"));
  QCOMPARE(BoxText(form, QStringLiteral("Text4")), good.Path());
}

void CommandsTest::noSecondLoadWhileOneRuns() {
  const LogFile first("first.kss", UntimedLog(3));
  const LogFile second("second.kss", UntimedLog(7));
  ScriptedDialog dialog;
  dialog.answer = second.Path();
  Form1 form(&dialog);
  form.SetYieldInterval(std::chrono::milliseconds(0));
  bool openEnabledDuringLoad = true;
  QTimer::singleShot(0, &form, [&] {
    openEnabledDuringLoad = Action(form, "MenuFileOpen")->isEnabled();
    Action(form, "MenuFileOpen")->trigger();
    Drop(Find<ChannelChart>(form, QStringLiteral("MSChart1")), {second.Path()});
  });
  form.OpenLog(first.Path());

  QVERIFY(!openEnabledDuringLoad);
  QCOMPARE(dialog.shown, 0);
  QCOMPARE(QString::fromStdString(form.LogPath()), first.Path());
  QCOMPARE(BoxText(form, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QVERIFY(Action(form, "MenuFileOpen")->isEnabled());
}

void CommandsTest::unreadableLogIsToldAndTheWindowStaysAsItWas() {
  const LogFile log("pass.kss", ThreeRecordLog());
  RecordedMessages messages;
  Form1 form(nullptr, &messages);
  form.OpenLog(log.Path());
  const std::string missing = log.Folder().File("missing.kss");
  form.OpenLog(QString::fromStdString(missing));

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, missing);
  QCOMPARE(messages.failures[0].errorNumber, ENOENT);
  QCOMPARE(BoxText(form, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
  QCOMPARE(BoxText(form, QStringLiteral("Text1_4")), QStringLiteral("3.24"));
  QCOMPARE(form.RecordCount(), 3);
  QVERIFY(Action(form, "MenuFileOpen")->isEnabled());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void CommandsTest::unwritableReportIsToldAndTheLogStillLoads() {
  const LogFile log("pass.kss", ThreeRecordLog());
  std::filesystem::create_directory(log.Folder().File("pass.tlm"));  // no file can be created there
  RecordedMessages messages;
  Form1 form(nullptr, &messages);
  form.OpenLog(log.Path());

  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, log.Folder().File("pass.tlm"));
  QCOMPARE(messages.failures[0].errorNumber, EISDIR);
  QCOMPARE(BoxText(form, QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
}

void CommandsTest::reportPathThatIsTheLogIsTold() {
  const LogFile log("pass.tlm", ThreeRecordLog());
  RecordedMessages messages;
  Form1 form(nullptr, &messages);
  form.OpenLog(log.Path());

  QCOMPARE(messages.notices.size(), 1);
  QVERIFY(messages.notices[0].contains(log.Path()));
  QCOMPARE(form.RecordCount(), 3);
  QCOMPARE(fixtures::ReadFile(log.Folder().File("pass.tlm")).size(), ThreeRecordLog().size());
}

void CommandsTest::infoIsModeless() {
  Form1 form;
  form.show();
  Action(form, "MnuInfo")->trigger();
  QCOMPARE(VisibleInfoWindows().size(), 1);
  const Info* info = VisibleInfoWindows().first();
  QVERIFY(!info->isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(form.isEnabled());
  Action(form, "MnuInfo")->trigger();  // the same window again
  QCOMPARE(VisibleInfoWindows().size(), 1);
}

void CommandsTest::exitEndsAtOnceWithInfoOpen() {
  Form1 form;
  form.show();
  Action(form, "MnuInfo")->trigger();
  QVERIFY(RunEventLoop([&] { Action(form, "MenuFileExit")->trigger(); }));
  for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void CommandsTest::exitDuringALoadStopsIt() {
  const LogFile log("pass.kss", UntimedLog(5));
  Form1 form;
  form.show();
  form.SetYieldInterval(std::chrono::milliseconds(0));
  std::optional<kvt::LoadSummary> summary{kvt::LoadSummary{}};
  QVERIFY(RunEventLoop([&] {
    QTimer::singleShot(0, &form, [&] { Action(form, "MenuFileExit")->trigger(); });
    summary = form.OpenLog(log.Path());
  }));
  QVERIFY(!summary);  // stopped
  QVERIFY(!form.isVisible());
  QVERIFY(!form.Loading());
  QVERIFY(form.RecordCount() < 5);
  // The report files were closed with what was written.
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), form.RecordCount() + 1);
}

void CommandsTest::closingTheWindowWaitsForInfo() {
  Form1 form;
  form.show();
  QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
  int closedWhileInfoOpen = -1;
  QVERIFY(RunEventLoop([&] {
    Action(form, "MnuInfo")->trigger();
    form.close();
    QApplication::processEvents();
    closedWhileInfoOpen = lastClosed.count();
    for (Info* info : VisibleInfoWindows()) info->close();
  }));
  QCOMPARE(closedWhileInfoOpen, 0);
  QCOMPARE(lastClosed.count(), 1);
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::CommandsTest)
#include "commands_test.moc"
