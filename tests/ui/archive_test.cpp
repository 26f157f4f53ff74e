// The window and the mission archive: Settings → Keep in Archive puts the
// logs the window opens into the archive (once: a log opened again adds
// nothing), the setting is remembered, an archive that cannot be opened is
// told once while the load goes on, the archive's records of a time range
// show in the record view, and View → Mission… opens the mission window,
// which follows what the window archives and opens its passes in the record view.

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "decoder/station_log.h"
#include "tests/ui/window_fixtures.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/pass_list_model.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/window/mission_command.h"

namespace kvt::ui {
namespace {

using namespace testing;

// 2026-12-01 10:00:00 UTC, in milliseconds since 1970.
constexpr std::int64_t kPassStart = 1796119200000;

// The archive's counts, read as another program would.
kvt::ArchiveStats Stats(const std::string& path) {
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path, kvt::OpenMode::ReadOnly);
  if (!opened.store) qFatal("archive: %s", opened.error.c_str());
  kvt::ArchiveStats stats;
  opened.store->Stats(stats);
  return stats;
}

// An archive holding a record at each of `times`; EDAC n for the n-th.
void WriteArchiveAt(const std::string& path, const std::vector<std::int64_t>& times) {
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path);
  QVERIFY2(opened.store, opened.error.c_str());
  std::string error;
  kvt::ArchiveStore::Batch batch = opened.store->Begin(error);
  for (int n = 1; n <= static_cast<int>(times.size()) && error.empty(); ++n) {
    kvt::Reception reception;
    reception.timeMs = times[n - 1];
    reception.ax25 = kvt::UsualTelemetryAx25(logmaker::TelemetryPayload(n, 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7}));
    reception.station = "QX7ZZ";
    reception.source = "test";
    reception.offset = n;
    error = batch.Add(reception);
  }
  if (error.empty()) error = batch.Commit();
  QVERIFY2(error.empty(), error.c_str());
}

// An archive holding one record every ten seconds from kPassStart.
void WriteArchive(const std::string& path, int records) {
  std::vector<std::int64_t> times;
  for (int n = 0; n < records; ++n) times.push_back(kPassStart + 10'000 * n);
  WriteArchiveAt(path, times);
}

QAction* Command(const QObject& window, const char* name) { return Find<QAction>(window, QLatin1String(name)); }

}  // namespace

class ArchiveTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void init() { UserConfig().SetKeepInArchive(true); }

  void logOpenedGoesIntoTheArchiveOnce();
  void logOpenedAgainUnderAnotherCommentAddsNothing();
  void keepInArchiveOffWritesNothingAndIsRemembered();
  void archiveGivenForTheRunIsUsed();
  void archiveThatCannotBeOpenedIsToldOnce();
  void logsOpenedOneAfterAnotherGoInInTurn();
  void closingWhileALogIsArchivedLeavesAValidArchive();
  void archivedRecordsShowInTheRecordView();
  void archivedRangeShowsItsRecordsOnly();
  void archivedRecordsWaitWhileALoadRuns();
  void missionWindowFollowsTheMainWindow();
  void longPassShowsItsWholeDuration();
  void archivePathKeepsItsBytes();
};

void ArchiveTest::logOpenedGoesIntoTheArchiveOnce() {
  const LogFile log("pass.kss", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QCOMPARE(window.ArchivePath(), config_.ArchivePath());
  QVERIFY(Command(window, kKeepInArchiveSwitch)->isChecked());  // on by default
  const QSignalSpy archived(&window, &MainWindow::RecordsArchived);

  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();  // it goes in after the load, in the background
  QCOMPARE(Stats(config_.ArchivePath()).records, 3u);
  QCOMPARE(Stats(config_.ArchivePath()).receptions, 3u);
  QCOMPARE(archived.count(), 1);

  // The same log again: the archive knows every reception already.
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(Stats(config_.ArchivePath()).records, 3u);
  QCOMPARE(Stats(config_.ArchivePath()).receptions, 3u);
  QCOMPARE(archived.count(), 1);
  QCOMPARE(messages.notices, QStringList());
}

// The archive knows a log by its content: a comment typed in between
// (which the log's reports carry) adds no second reception of its records.
void ArchiveTest::logOpenedAgainUnderAnotherCommentAddsNothing() {
  const testing::UserConfigFolder config;  // no archive yet
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  auto* comment = Find<QLineEdit>(window, kCommentBox);
  comment->setText(QStringLiteral("AB1CD"));
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(Stats(config.ArchivePath()).receptions, 3u);

  comment->setText(QStringLiteral("AB1CD portable"));
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(Stats(config.ArchivePath()).records, 3u);
  QCOMPARE(Stats(config.ArchivePath()).receptions, 3u);
}

void ArchiveTest::keepInArchiveOffWritesNothingAndIsRemembered() {
  const testing::UserConfigFolder config;  // no archive yet
  const LogFile log("pass.kss", ThreeRecordLog());
  {
    MainWindow window;
    Command(window, kKeepInArchiveSwitch)->trigger();  // off
    QVERIFY(window.OpenLog(log.Raw()));
    window.WaitForArchive();
    QCOMPARE(window.RecordCount(), 3);
  }
  QVERIFY(!std::filesystem::exists(config.ArchivePath()));
  QVERIFY(!UserConfig().KeepInArchive());
  const MainWindow next;
  QVERIFY(!Command(next, kKeepInArchiveSwitch)->isChecked());
}

void ArchiveTest::archiveGivenForTheRunIsUsed() {
  const testing::UserConfigFolder config;  // no archive yet
  const LogFile log("pass.kss", ThreeRecordLog());
  const std::string other = log.Folder().File("other.sqlite");
  MainWindow window;
  window.SetArchivePath(other);
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(Stats(other).records, 3u);
  QVERIFY(!std::filesystem::exists(config.ArchivePath()));
  QCOMPARE(UserConfig().ArchivePath(), config.ArchivePath());  // for this run only
}

void ArchiveTest::archiveThatCannotBeOpenedIsToldOnce() {
  const LogFile log("pass.kss", ThreeRecordLog());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  window.SetArchivePath(log.Raw() + "/archive.sqlite");  // under a file: no folder can be made
  QVERIFY(window.OpenLog(log.Raw()));
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(window.RecordCount(), 3);  // the load went on
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices.first().startsWith(QStringLiteral("Not kept in the archive: ")),
           qPrintable(messages.notices.first()));
  QVERIFY(messages.notices.first().contains(QStringLiteral("Keep in Archive")));
  QCOMPARE(messages.notices.first().count(QStringLiteral("archive.sqlite")), 1);  // the path named once
}

void ArchiveTest::logsOpenedOneAfterAnotherGoInInTurn() {
  const testing::UserConfigFolder config;  // no archive yet
  const LogFile first("first.kss", ThreeRecordLog());
  const LogFile second("second.kss", UntimedLog(5));
  MainWindow window;
  const QSignalSpy archived(&window, &MainWindow::RecordsArchived);
  QVERIFY(window.OpenLog(first.Raw()));
  QVERIFY(window.OpenLog(second.Raw()));
  window.WaitForArchive();
  QCOMPARE(Stats(config.ArchivePath()).receptions, 8u);
  QCOMPARE(archived.count(), 2);
}

// The window going away stops the log's archiving: its batch is rolled back,
// and the log goes in whole the next time it is opened.
void ArchiveTest::closingWhileALogIsArchivedLeavesAValidArchive() {
  const testing::UserConfigFolder config;  // no archive yet
  constexpr int kFrames = 20'000;
  const LogFile log("big.kss", UntimedLog(kFrames));
  {
    MainWindow window;
    window.show();
    QVERIFY(window.OpenLog(log.Raw()));
    window.close();
  }
  const std::uint64_t kept = Stats(config.ArchivePath()).receptions;  // all or nothing

  MainWindow again;
  QVERIFY(again.OpenLog(log.Raw()));
  again.WaitForArchive();
  const std::uint64_t whole = Stats(config.ArchivePath()).receptions;
  QVERIFY(whole > 0);
  QVERIFY2(kept == 0 || kept == whole, qPrintable(QStringLiteral("%1 of %2").arg(kept).arg(whole)));
}

void ArchiveTest::archivedRecordsShowInTheRecordView() {
  const StartFolder archiveFolder;
  const std::string archive = archiveFolder.File("archive.sqlite");
  WriteArchive(archive, 3);
  MainWindow window;
  window.SetArchivePath(archive);
  QVERIFY(window.ShowArchivedRecords({}));  // the whole mission
  QCOMPARE(window.RecordCount(), 3);
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("2026-12-01 10:00:00.000 UTC"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("1"));
  QCOMPARE(BoxText(window, kPathBox), QStringLiteral("archive: 2026-12-01 10:00:00 to 10:00:20 UTC"));
  QCOMPARE(Find<ChannelChart>(window, kChart)->RowCount(), 3);

  Find<QScrollBar>(window, kRecordScrollBar)->setValue(3);
  QCOMPARE(BoxText(window, kTimestampBox), QStringLiteral("2026-12-01 10:00:20.000 UTC"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("3"));
}

void ArchiveTest::archivedRangeShowsItsRecordsOnly() {
  const StartFolder archiveFolder;
  const std::string archive = archiveFolder.File("archive.sqlite");
  WriteArchive(archive, 5);
  MainWindow window;
  window.SetArchivePath(archive);
  QVERIFY(window.ShowArchivedRecords({kPassStart + 10'000, kPassStart + 30'000}));  // records 2 and 3
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("2"));
  QCOMPARE(BoxText(window, kPathBox), QStringLiteral("archive: 2026-12-01 10:00:10 to 10:00:20 UTC"));

  QVERIFY(window.ShowArchivedRecords({kPassStart + 3'600'000, std::nullopt}));  // an hour later: none
  QCOMPARE(window.RecordCount(), 0);
  QCOMPARE(BoxText(window, kPathBox), QStringLiteral("archive: no records in this range"));
}

void ArchiveTest::archivedRecordsWaitWhileALoadRuns() {
  const StartFolder archiveFolder;
  const std::string archive = archiveFolder.File("archive.sqlite");
  WriteArchive(archive, 5);
  const LogFile log("pass.kss", UntimedLog(3));
  MainWindow window;
  window.SetArchivePath(archive);
  window.SetYieldInterval(std::chrono::milliseconds(0));
  bool refused = false;
  QTimer::singleShot(0, &window, [&] { refused = !window.ShowArchivedRecords({}); });
  QVERIFY(window.LoadLog(log.Raw()));
  QVERIFY(refused);
  QCOMPARE(window.RecordCount(), 3);  // the log's records, not the archive's
  QCOMPARE(CounterText(window), QStringLiteral("#1 / 3"));
}

void ArchiveTest::missionWindowFollowsTheMainWindow() {
  const testing::UserConfigFolder config;  // no archive yet
  ScriptedDialog dialog;
  MainWindow window(&dialog);
  QAction* mission = Command(window, kMissionCommand);
  QVERIFY(Find<QMenu>(window, QLatin1String(kViewMenu))->actions().contains(mission));
  QCOMPARE(mission->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  mission->trigger();
  const auto* command = window.findChild<MissionCommand*>();
  QVERIFY(command && command->Window() && command->Table());
  MissionWindow& missionWindow = *command->Window();
  QVERIFY(missionWindow.isVisible());
  QCOMPARE(missionWindow.Passes()->rowCount(), 0);  // no archive yet

  // A log the window opens goes into the archive, and at once into the mission window.
  const LogFile log("pass.kss", ThreeRecordLog());
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(missionWindow.Passes()->rowCount(), 1);

  // The pass chosen fills the table; Enter shows its records in the record view.
  missionWindow.PassView()->setFocus();
  missionWindow.PassView()->setCurrentIndex(missionWindow.Passes()->index(0, 0));
  QTRY_COMPARE(command->Table()->CountText(), QStringLiteral("3 records"));
  QTest::keyClick(missionWindow.PassView(), Qt::Key_Return);
  QCOMPARE(window.RecordCount(), 3);
  QVERIFY(BoxText(window, kPathBox).startsWith(QStringLiteral("archive: ")));

  // File → Export Selection… waits for a selection, then writes it where the dialog says.
  QAction* exportSelection = missionWindow.exportSelectionAction();
  QVERIFY(!exportSelection->isEnabled());
  command->Table()->View()->selectAll();
  QVERIFY(exportSelection->isEnabled());
  dialog.exportAnswer = QString::fromStdString(folder_.File("records.csv"));
  exportSelection->trigger();
  QFile exported(dialog.exportAnswer);
  QVERIFY(exported.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = exported.readAll().split('\n');
  QCOMPARE(lines.size(), 5);  // the header, three records, and nothing after the last line end
  QVERIFY(lines[0].startsWith("Time (UTC),Stations,"));
  QVERIFY(dialog.filterShown.contains(QStringLiteral("*.csv")));
  QCOMPARE(dialog.exportTitleShown, QStringLiteral("Export Selection"));
}

// A pass of more than 100 hours (an archive of stations around the world)
// shows its whole duration in the pass list, not cut to fit.
void ArchiveTest::longPassShowsItsWholeDuration() {
  const testing::UserConfigFolder config;
  constexpr std::int64_t kMinute = 60'000;
  constexpr std::int64_t kDuration = 1389 * 60 * kMinute + kMinute + 5'000;  // 1389:01:05
  std::vector<std::int64_t> times;
  for (std::int64_t t = 0; t < kDuration; t += 14 * kMinute) times.push_back(kPassStart + t);
  times.push_back(kPassStart + kDuration);
  WriteArchiveAt(config.ArchivePath(), times);

  MainWindow window;
  Command(window, kMissionCommand)->trigger();
  MissionWindow& mission = *window.findChild<MissionCommand*>()->Window();
  QTRY_COMPARE(mission.Passes()->rowCount(), 1);
  const QString shown = mission.Passes()->index(0, PassListModel::DurationColumn).data().toString();
  QCOMPARE(shown, QStringLiteral("57d 21h"));
  QTableView* view = mission.PassView();
  const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  QVERIFY(view->fontMetrics().horizontalAdvance(shown) + margins <= view->columnWidth(PassListModel::DurationColumn));
}

// An archive in a folder whose name is no UTF-8 (Latin-1 "lat\xe9"), named
// in window.conf as a user writes it: the window and the mission window use
// that very file, and nothing is made under a name of replacement characters.
void ArchiveTest::archivePathKeepsItsBytes() {
  const testing::UserConfigFolder config;
  const StartFolder top;
  const std::string archive = top.File("lat\xe9/archive.sqlite");
  std::filesystem::create_directories(top.File("lat\xe9"));
  WriteArchive(archive, 3);
  const std::string folder = kvt::ui::UserConfigFolder().toStdString();
  std::filesystem::create_directories(folder);
  const std::string conf = folder + "/window.conf";
  const std::string text = "[Archive]\nPath=" + archive + "\n";
  fixtures::WriteFile(conf, fixtures::Bytes(text.begin(), text.end()));

  MainWindow window;
  QCOMPARE(window.ArchivePath(), archive);
  Command(window, kMissionCommand)->trigger();
  MissionWindow& mission = *window.findChild<MissionCommand*>()->Window();
  QCOMPARE(mission.Message(), QString());
  QCOMPARE(mission.Passes()->rowCount(), 1);
  QVERIFY2(mission.windowTitle().endsWith(QStringLiteral("archive.sqlite")), qPrintable(mission.windowTitle()));
  QVERIFY(window.ShowArchivedRecords({}));
  QCOMPARE(window.RecordCount(), 3);

  for (const auto& entry : std::filesystem::directory_iterator(top.Path())) {
    QVERIFY2(entry.path().filename().string().find("\xef\xbf\xbd") == std::string::npos, entry.path().c_str());
  }
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ArchiveTest)
#include "archive_test.moc"
