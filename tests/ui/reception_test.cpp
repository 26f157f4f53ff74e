// Receiving from a modem in the window, against a KISS server of the test's
// own on 127.0.0.1: the dialog and what it remembers, the records as they
// come (the view following the newest one unless scrolled back), the log and
// reports against an offline decode, a lost connection, Stop receiving, and
// what waits or is refused meanwhile.

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "answer_modal.h"
#include "archive/archive_store.h"
#include "base/unique_fd.h"
#include "tests/ui/reception_fixtures.h"
#include "ui/dialogs/receive_dialog.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/lamp.h"

namespace kvt::ui {
namespace {

using namespace testing;

QAction* Action(const QObject& window, const char* name) { return Find<QAction>(window, QLatin1String(name)); }

ChannelChart* Chart(const QObject& window) { return Find<ChannelChart>(window, kChart); }

// Key presses go to the hex dump box, so the window's record navigation (Left, End, Home) is
// driven through that widget rather than the window itself.
void Press(QWidget& window, Qt::Key key) { QTest::keyClick(Find<QWidget>(window, kHexDumpBox), key); }

// Sends telemetry frames numbered first..last, a second apart from the pass start; returns them as the log holds them.
Bytes SendTelemetry(fixtures::KissServer& server, int first, int last) {
  // Every frame is built into one stream so that a single Send hands the server the whole run.
  // Each frame is also kept in its log form for a byte-by-byte comparison with the file. For
  // first=1, last=4 the timestamps are kPassStartMs+1000 to +4000 and the EDAC counters are 1 to
  // 4.
  Bytes stream;
  Bytes logged;
  for (int n = first; n <= last; ++n) {
    stream = stream + FromModem(kPassStartMs + 1000 * n, TelemetryAx25(n));
    logged = logged + InLog(kPassStartMs + 1000 * n, TelemetryAx25(n));
  }
  // A single Send lets the window get several frames from one read, so the tests exercise frames
  // split and joined across reads.
  server.Send(stream);
  return logged;
}

// The report files beside `log`: the text report, then the CSV table.
std::pair<std::string, std::string> Reports(const LogFile& log, const std::string& name) {
  // Both reports sit in the log's folder under the log's name without its extension, e.g. pass.tlm
  // and pass.csv for pass.kss.
  return {fixtures::ReadFile(log.Folder().File(name + ".tlm")), fixtures::ReadFile(log.Folder().File(name + ".csv"))};
}

// The counts of the archive at `path`, read as another program would (none when there is none).
kvt::ArchiveStats ArchiveCounts(const std::string& path) {
  // Opened read-only and separately from the window's own store. If the open fails, the
  // default-constructed stats are returned unchanged.
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path, kvt::OpenMode::ReadOnly);
  kvt::ArchiveStats stats;
  if (opened.store) opened.store->Stats(stats);
  return stats;
}

std::uint64_t ArchivedRecords(const std::string& path) { return ArchiveCounts(path).records; }

// Files of this process may grow to `bytes` and no further while it lives
// (a write past it fails with EFBIG, as on a full disk).
class FileSizeLimit {
 public:
  // The soft limit is lowered and the hard one is kept from the saved value. SIGXFSZ is ignored
  // before the limit drops, so a write past it returns EFBIG instead of the signal's default
  // action ending the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit is restored before the handler, so SIGXFSZ is ignored for as long as the lowered
  // limit is in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // Copies are forbidden because each copy's destructor would restore the limit and the handler
  // again.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace

// QtTest builds one instance and runs its private slots in declaration order, so the members below
// live across every slot. Slots that need an archive or settings of their own declare a local
// UserConfigFolder.
class ReceptionTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void dialogProposesANewLogAndRemembersTheModem();
  void newLogNameIsNeverTaken();
  // Each _data slot supplies the rows that the test slot of the same name reads with QFETCH.
  void receivingMatchesAnOfflineDecode_data();
  void receivingMatchesAnOfflineDecode();
  void viewFollowsTheNewestRecordUnlessScrolledBack();
  void reportSwitchAndCommentActOnEachFrame();
  void lostConnectionIsTriedAgain();
  void receptionStartsFromACleanView();
  void openAndDropsWaitUntilStopReceiving();
  void closingTheWindowEndsTheReception();
  void aLogThatCannotBeWrittenEndsTheReception();
  void logThatCannotBeRecordedIntoIsTold_data();
  void logThatCannotBeRecordedIntoIsTold();
  void tornLogIsMendedAndFramesTooLongAreNamed();
  void receivedRecordsGoIntoTheArchive();
  void recordedLogOpenedUnderAnotherCommentAddsNothing();
  void aBusyArchiveNeverHoldsUpReception();
  void archiveThatCannotBeOpenedIsToldAside();
};

void ReceptionTest::dialogProposesANewLogAndRemembersTheModem() {
  const testing::UserConfigFolder config;  // nothing remembered yet
  fixtures::KissServer server;
  // The file is created and then removed, so the chosen path names a log that does not exist yet.
  const LogFile chosen("chosen.kss", {});
  std::filesystem::remove(chosen.Raw());
  ScriptedDialog files;
  MainWindow window(&files);

  // What the dialog showed when it opened, captured before the test types anything into it.
  struct Shown {
    QString host, port, kissPort, log;
  };
  // Registers a handler for the next modal ReceiveDialog. It captures the fields first and only
  // then runs `then`, so `shown` holds the window's proposals, not the test's edits.
  const auto answer = [](Shown& shown, std::function<void(ReceiveDialog*)> then) {
    // `shown` is captured by reference and lives in the enclosing test, which outlives the modal
    // dialog.
    AnswerNextModal<ReceiveDialog>([&shown, then](ReceiveDialog* dialog) {
      shown = {Find<QLineEdit>(*dialog, QStringLiteral("ModemHost"))->text(),
               Find<QLineEdit>(*dialog, QStringLiteral("ModemPort"))->text(),
               Find<QComboBox>(*dialog, QStringLiteral("KissPort"))->currentText(),
               Find<QLineEdit>(*dialog, QStringLiteral("RecordInto"))->text()};
      then(dialog);
    });
  };

  Shown first;
  answer(first, [&](ReceiveDialog* dialog) {
    Find<QLineEdit>(*dialog, QStringLiteral("ModemHost"))->setText(QStringLiteral("127.0.0.1"));
    Find<QLineEdit>(*dialog, QStringLiteral("ModemPort"))->setText(QString::number(server.Port()));
    Find<QComboBox>(*dialog, QStringLiteral("KissPort"))->setCurrentText(QStringLiteral("3"));
    Find<QLineEdit>(*dialog, QStringLiteral("RecordInto"))->setText(chosen.Path());
    dialog->accept();
  });
  // Triggering opens the modal dialog, and the registered handler answers it before trigger
  // returns.
  Action(window, kReceiveCommand)->trigger();
  // With nothing remembered, the defaults are localhost, 8001 and all KISS ports.
  QCOMPARE(first.host, QStringLiteral("localhost"));
  QCOMPARE(first.port, QStringLiteral("8001"));
  QCOMPARE(first.kissPort, QStringLiteral("All"));
  // The folder path is escaped so that characters in it match literally. The proposal must be
  // exactly that folder plus a YYYY-MM-DD-HHMM.kss name.
  const QRegularExpression newLog(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(QString::fromStdString(folder_.Path())) + QStringLiteral("/\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.kss")));
  QVERIFY2(newLog.match(first.log).hasMatch(), qPrintable(first.log));
  QVERIFY(window.Receiving());
  // The log actually used is the one typed into the dialog, not the proposal.
  QCOMPARE(window.LogPath(), chosen.Raw());
  // The connection shows the accepted dialog started a reception against the test server.
  QVERIFY(server.Accept());
  window.StopReceiving();

  // The next time: the modem as chosen, a new log in the folder of the last one.
  Shown second;
  // Rejecting the dialog must start nothing; the test only wants to see what it proposes.
  answer(second, [](ReceiveDialog* dialog) { dialog->reject(); });
  Action(window, kReceiveCommand)->trigger();
  QCOMPARE(second.host, QStringLiteral("127.0.0.1"));
  QCOMPARE(second.port, QString::number(server.Port()));
  QCOMPARE(second.kissPort, QStringLiteral("3"));
  // The new proposal sits in the folder of the last log chosen, not in the start folder.
  QCOMPARE(QFileInfo(second.log).absolutePath(), QString::fromStdString(chosen.Folder().Path()));
  QVERIFY(!window.Receiving());
}

void ReceptionTest::newLogNameIsNeverTaken() {
  const fixtures::TempFolder folder;
  const QString at = QString::fromStdString(folder.Path());
  // At a fixed UTC time of 07:05:03, the seconds do not appear in the name.
  const QDateTime now(QDate(2024, 3, 9), QTime(7, 5, 3), Qt::UTC);
  QCOMPARE(NewLogPath(at, now), at + QStringLiteral("/2024-03-09-0705.kss"));
  // An empty file is enough to take the name, so the next proposal gains a -2 suffix.
  fixtures::WriteFile(folder.File("2024-03-09-0705.kss"), Bytes{});
  QCOMPARE(NewLogPath(at, now), at + QStringLiteral("/2024-03-09-0705-2.kss"));
}

// Settings → Keep in Archive (on by default): the records received go into
// the archive, committed as they come and when the reception ends; what the
// log held before goes in too, as the log (a reception that was killed may
// have left its last records out).
void ReceptionTest::receivedRecordsGoIntoTheArchive() {
  const testing::UserConfigFolder config;  // an archive of this test's own
  fixtures::KissServer server;
  // The log already holds three records before the reception starts.
  const LogFile log("pass.kss", ThreeRecordLog());
  MainWindow window;
  const QSignalSpy archived(&window, &MainWindow::RecordsArchived);
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  // The log's earlier records reach the archive before any frame is received.
  QTRY_COMPARE(ArchivedRecords(config.ArchivePath()), 3u);
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 4);
  // The three earlier records plus the four received ones.
  QTRY_COMPARE(window.RecordCount(), 3 + 4);
  window.StopReceiving();
  QVERIFY(archived.count() >= 1);
  // After stopping, everything is committed: 3 + 4 = 7 records.
  QCOMPARE(ArchivedRecords(config.ArchivePath()), 3u + 4u);
}

// The log a reception recorded, opened after the comment changed: its
// records are the reception's, heard by the same station, and nothing is added.
void ReceptionTest::recordedLogOpenedUnderAnotherCommentAddsNothing() {
  const testing::UserConfigFolder config;
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  // A fresh log, so every record in it comes from this reception.
  std::filesystem::remove(log.Raw());
  MainWindow window;
  auto* comment = Find<QLineEdit>(window, kCommentBox);
  // The comment is set before receiving starts, so the received records are stored under it.
  comment->setText(QStringLiteral("AB1CD"));
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 4);
  QTRY_COMPARE(window.RecordCount(), 4);
  window.StopReceiving();
  // A snapshot of the counts after the reception, used as the baseline for the reopen below.
  const kvt::ArchiveStats received = ArchiveCounts(config.ArchivePath());
  QCOMPARE(received.records, 4u);

  // Changed only after the reception, then the same log is reopened.
  comment->setText(QStringLiteral("AB1CD portable"));
  QVERIFY(window.OpenLog(log.Raw()));
  // Waits for the window's archive work, so the counts below are not read before the reopen has
  // been archived.
  window.WaitForArchive();
  // Records, receptions and stations all match the baseline.
  QCOMPARE(ArchiveCounts(config.ArchivePath()).records, received.records);
  QCOMPARE(ArchiveCounts(config.ArchivePath()).receptions, received.receptions);
  QCOMPARE(ArchiveCounts(config.ArchivePath()).stations, received.stations);
}

// Another program holds the archive's write lock: the records received show
// all the same, the window's events never waiting out the archive's wait
// for another writer (3 s); once it lets go, the archive catches up.
void ReceptionTest::aBusyArchiveNeverHoldsUpReception() {
  const testing::UserConfigFolder config;
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  std::filesystem::remove(log.Raw());
  RecordedMessages messages;
  // A second store on the same archive plays the other program.
  std::unique_ptr<kvt::ArchiveStore> other = kvt::ArchiveStore::Open(config.ArchivePath()).store;
  QVERIFY(other);
  std::string error;
  // The batch is kept open in an optional so the write lock is held until the reset below.
  std::optional<kvt::ArchiveStore::Batch> holding(other->Begin(error));
  // An empty error means the batch really began, so the archive is busy from here on.
  QCOMPARE(error, std::string());

  MainWindow window(nullptr, &messages);
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 4);
  QElapsedTimer waiting;
  waiting.start();
  qint64 longestTurn = 0;
  // Events are pumped in slices of at most 10 ms and each slice is timed. The loop gives up after
  // 20 s if the four records never show.
  while (window.RecordCount() < 4 && waiting.elapsed() < 20000) {
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    longestTurn = std::max(longestTurn, turn.elapsed());
  }
  QCOMPARE(window.RecordCount(), 4);
  // No single event turn may last as long as the archive's 3 s wait for another writer, which
  // shows that the waiting happens off the window's event loop.
  QVERIFY2(longestTurn < 3000, qPrintable(QString::number(longestTurn)));

  // Destroying the other program's batch lets go of the archive.
  holding.reset();
  // The archive catches up once it is free, within 10 s.
  QTRY_COMPARE_WITH_TIMEOUT(ArchivedRecords(config.ArchivePath()), 4u, 10000);
  window.StopReceiving();
  QCOMPARE(ArchivedRecords(config.ArchivePath()), 4u);
  // The busy archive produced no notice for the user.
  QCOMPARE(messages.notices, QStringList());
}

// The reception goes on; the box does not wait for the user.
void ReceptionTest::archiveThatCannotBeOpenedIsToldAside() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  std::filesystem::remove(log.Raw());
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  // The archive is placed under a name that the next line turns into a regular file, so the
  // archive's folder can never be created.
  window.SetArchivePath(log.Folder().File("not-a-folder/archive.sqlite"));
  fixtures::WriteFile(log.Folder().File("not-a-folder"), Bytes{});
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 2);
  QTRY_COMPARE(window.RecordCount(), 2);
  window.StopReceiving();
  // No blocking notice is shown, only one told aside, and the reception went on meanwhile.
  QCOMPARE(messages.notices, QStringList());
  QCOMPARE(messages.noticesAside.size(), 1);
  QVERIFY2(messages.noticesAside.first().startsWith(QStringLiteral("Not kept in the archive: ")),
           qPrintable(messages.noticesAside.first()));
}

void ReceptionTest::receivingMatchesAnOfflineDecode_data() {
  QTest::addColumn<bool>("existing");
  QTest::newRow("new log") << false;
  QTest::newRow("log of an earlier pass, appended to") << true;
}

void ReceptionTest::receivingMatchesAnOfflineDecode() {
  QFETCH(bool, existing);
  fixtures::KissServer server;
  // The "appended to" row starts from a log that already holds three records.
  const Bytes earlierPass = existing ? ThreeRecordLog() : Bytes{};
  const LogFile log("pass.kss", earlierPass);
  // For a new log the file must not exist, so the reception creates it.
  if (!existing) std::filesystem::remove(log.Raw());
  MainWindow window;
  // The comment appears as a CSV column and is counted below.
  Find<QLineEdit>(window, kCommentBox)->setText(QStringLiteral("DL1AB"));
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  const int earlier = existing ? 3 : 0;
  QCOMPARE(window.RecordCount(), earlier);  // what the log held, read before anything is received
  QVERIFY(server.Accept());

  // The expected file is the earlier pass followed by each sent frame in its log form.
  Bytes expected = earlierPass + SendTelemetry(server, 1, 4);
  const Bytes otherStation = fixtures::DataFrameContents("CQ", "DL1AB", fixtures::BytesOf("hello"));
  // The test helper's frame begins with the KISS command byte; the modem-side AX.25 payload must
  // not include it.
  const Bytes otherAx25(otherStation.begin() + 1, otherStation.end());  // without the KISS command byte
  // Sent after the four telemetry frames (+9000 ms), from another station, so it is logged but is
  // no telemetry record.
  server.Send(FromModem(kPassStartMs + 9000, otherAx25));
  expected = expected + InLog(kPassStartMs + 9000, otherAx25);
  // Only telemetry becomes a record, so earlier + 4 rather than + 5.
  QTRY_COMPARE(window.RecordCount(), earlier + 4);
  QTRY_COMPARE(CounterText(window), QStringLiteral("#%1 / %1").arg(earlier + 4));
  QTRY_COMPARE(Chart(window)->RowCount(), earlier + 4);
  // The status counts all frames received (5) apart from the telemetry records (4).
  QTRY_COMPARE(StatusText(window), QStringLiteral("Connected to 127.0.0.1:%1; 5 frames received, 4 telemetry records")
                                       .arg(server.Port()));
  // Waits until every frame is on disk, so stopping does not race the last write.
  QTRY_COMPARE(fixtures::ReadFile(log.Raw()).size(), expected.size());
  window.StopReceiving();
  QVERIFY(!window.Receiving());
  // After stopping, the status box falls back to the log's path.
  QCOMPARE(StatusText(window), log.Path());

  // Each frame once, as our station writes it; the reports those of an offline decode.
  QCOMPARE(fixtures::ReadFile(log.Raw()), std::string(expected.begin(), expected.end()));
  // The reports written live, kept for comparison with the reports an offline open rewrites.
  const auto live = Reports(log, "pass");
  QCOMPARE(window.OpenLog(log.Raw())->recordCount, earlier + 4);
  // Reopening regenerates the reports offline; they must match the live ones exactly.
  QCOMPARE(Reports(log, "pass"), live);
  // One CSV row per telemetry record, each carrying the comment.
  QCOMPARE(Count(live.second, ",DL1AB,"), earlier + 4);
}

void ReceptionTest::viewFollowsTheNewestRecordUnlessScrolledBack() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  MainWindow window;
  // Shown and active, so key presses and mouse clicks reach the widgets.
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 3);
  QTRY_COMPARE(CounterText(window), QStringLiteral("#3 / 3"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("3"));  // the newest record's EDAC
  // The chart marks the same record the counter shows.
  QCOMPARE(Chart(window)->MarkedRow(), 3);

  // Scrolled back, the view stays where the user put it.
  Press(window, Qt::Key_Left);
  // One step back stops the view from following.
  QVERIFY(!window.FollowingNewest());
  SendTelemetry(server, 4, 5);
  // The total grows to 5 while the view stays on record 2.
  QTRY_COMPARE(CounterText(window), QStringLiteral("#2 / 5"));
  QTRY_COMPARE(Chart(window)->RowCount(), 5);
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("2"));
  QCOMPARE(Chart(window)->MarkedRow(), 2);

  // End follows again.
  Press(window, Qt::Key_End);
  QVERIFY(window.FollowingNewest());
  SendTelemetry(server, 6, 6);
  QTRY_COMPARE(CounterText(window), QStringLiteral("#6 / 6"));
  QCOMPARE(Chart(window)->MarkedRow(), 6);

  // So does one click on the counter.
  Press(window, Qt::Key_Home);
  SendTelemetry(server, 7, 7);
  QTRY_COMPARE(CounterText(window), QStringLiteral("#1 / 7"));
  QTest::mouseClick(Find<CounterBox>(window, kCounterBox), Qt::LeftButton);
  // The click jumps to the newest at once, without waiting for a frame.
  QCOMPARE(CounterText(window), QStringLiteral("#7 / 7"));
  SendTelemetry(server, 8, 8);
  // Following resumes after the click, so the next frame is shown too.
  QTRY_COMPARE(CounterText(window), QStringLiteral("#8 / 8"));
  QCOMPARE(BoxText(window, kEdacBox), QStringLiteral("8"));
}

void ReceptionTest::reportSwitchAndCommentActOnEachFrame() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  MainWindow window;
  auto* comment = Find<QLineEdit>(window, kCommentBox);
  // Each frame takes the comment in force when it arrives: frame 1 OLD, frame 2 NEW.
  comment->setText(QStringLiteral("OLD"));
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 1);
  QTRY_COMPARE(window.RecordCount(), 1);
  comment->setText(QStringLiteral("NEW"));
  SendTelemetry(server, 2, 2);
  QTRY_COMPARE(window.RecordCount(), 2);
  // Frame 3 still becomes a record but goes into neither report.
  Action(window, kReportSwitch)->trigger();  // off
  SendTelemetry(server, 3, 3);
  QTRY_COMPARE(window.RecordCount(), 3);
  window.StopReceiving();

  const auto [report, csv] = Reports(log, "pass");
  // The text report holds one EDAC line per reported frame, so only frames 1 and 2.
  QCOMPARE(Count(report, "EDAC               :"), 2);
  QCOMPARE(Count(csv, ",OLD,"), 1);
  QCOMPARE(Count(csv, ",NEW,"), 1);
  // CSV lines end in CRLF, so the count is the header plus one line per reported frame.
  QCOMPARE(Count(csv, "\r\n"), 3);  // the header and two lines
}

// A reception that never connects shows nothing of the pass shown before,
// neither while it tries nor after Stop receiving.
void ReceptionTest::receptionStartsFromACleanView() {
  // An earlier log is opened first, so the view has content that the reception must clear.
  const LogFile earlier("earlier.kss", ThreeRecordLog());
  fixtures::KissServer server;
  // The server never accepts, so the reception stays in its retrying state.
  server.StopListening();  // the modem never answers
  const LogFile log("new.kss", {});
  std::filesystem::remove(log.Raw());
  MainWindow window;
  QVERIFY(window.OpenLog(earlier.Raw()));
  // Checks the view really showed something before the reception started.
  QVERIFY(!BoxText(window, kHexDumpBox).isEmpty());

  // Returns a description of the first leftover it finds, or an empty string when clean, so a
  // failing comparison names what still shows.
  const auto viewIsClean = [&window] {
    QStringList boxes{kTimestampBox, kRouteBox, kHexDumpBox, kEdacBox};
    // One value box per channel, named by index.
    for (int i = 0; i < kChannelCount; ++i) boxes << Indexed(kValueBox, i);
    for (const QString& box : boxes) {
      if (!BoxText(window, box).isEmpty()) return box + QStringLiteral(" shows ") + BoxText(window, box);
    }
    for (const Lamp* lamp : window.findChildren<Lamp*>()) {
      if (lamp->FillColor() != kUnlitLamp) return lamp->objectName() + QStringLiteral(" is lit");
    }
    if (!CounterText(window).isEmpty()) return QStringLiteral("the counter shows ") + CounterText(window);
    // An enabled scroll bar would still let the user step through the earlier records.
    if (Find<QScrollBar>(window, kRecordScrollBar)->isEnabled()) return QStringLiteral("the scroll bar steps");
    return QString();
  };
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  // The view is checked right after starting, again after 50 ms of retrying, and again after Stop.
  QCOMPARE(viewIsClean(), QString());
  QTest::qWait(50);
  QCOMPARE(viewIsClean(), QString());
  window.StopReceiving();
  QCOMPARE(viewIsClean(), QString());
}

void ReceptionTest::lostConnectionIsTriedAgain() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  MainWindow window;
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 1);
  QTRY_COMPARE(window.RecordCount(), 1);

  // Dropping the connection from the server side.
  server.Disconnect();
  const QString modem = QStringLiteral("127.0.0.1:%1").arg(server.Port());
  // The status gives the reason and the retry delay, and keeps the counts from before the loss.
  QTRY_COMPARE(StatusText(window), QStringLiteral("No connection to %1 (the modem closed the connection), retrying in 1 s; "
                                                  "1 frame received, 1 telemetry record").arg(modem));
  bool accepted = false;  // the window's next try, a second later
  // Once one Accept has succeeded, `accepted` short-circuits further calls, so a later poll cannot
  // wait for a connection that never comes. The 0 ms timeout makes each Accept a single poll.
  QTRY_VERIFY(accepted = accepted || server.Accept(std::chrono::milliseconds(0)));
  QTRY_VERIFY2(StatusText(window).startsWith(QStringLiteral("Connected to ") + modem), qPrintable(StatusText(window)));
  SendTelemetry(server, 2, 2);
  QTRY_COMPARE(window.RecordCount(), 2);
}

void ReceptionTest::openAndDropsWaitUntilStopReceiving() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  // A second log of seven records, which must stay out of reach while receiving.
  const LogFile other("other.kss", UntimedLog(7));
  ScriptedDialog files;
  // The scripted file dialogs would pick the other log if they were shown; `files.shown` below
  // proves they never are.
  files.answer = other.Path();
  files.frameExportAnswer = other.Path();
  MainWindow window(&files);
  // Stop receiving is offered only while a reception runs.
  QVERIFY(!Action(window, kStopReceivingCommand)->isEnabled());
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  SendTelemetry(server, 1, 2);
  QTRY_COMPARE(window.RecordCount(), 2);

  // Open, Import and Receive are all disabled during the reception.
  for (const char* waits : {kOpenCommand, kImportCommand, kReceiveCommand}) QVERIFY2(!Action(window, waits)->isEnabled(), waits);
  QVERIFY(Action(window, kStopReceivingCommand)->isEnabled());
  // Triggered and dropped anyway, to show that these paths refuse too and not just the disabled
  // actions.
  Action(window, kOpenCommand)->trigger();
  Action(window, kImportCommand)->trigger();
  emit Chart(window)->FilesDropped({QByteArray::fromStdString(other.Raw())});
  QVERIFY(!window.OpenLog(other.Raw()));
  // A second reception is refused while one runs.
  QVERIFY(!window.StartReceiving(ChoiceFor(server, other.Raw())));
  QCOMPARE(files.shown, 0);
  QCOMPARE(window.LogPath(), log.Raw());
  QCOMPARE(window.RecordCount(), 2);
  // No report was written for the other log, so nothing of it was even decoded.
  QVERIFY(!std::filesystem::exists(other.Folder().File("other.tlm")));

  Action(window, kStopReceivingCommand)->trigger();
  QVERIFY(!window.Receiving());
  // Stopping keeps the received records in view.
  QCOMPARE(CounterText(window), QStringLiteral("#2 / 2"));
  for (const char* free : {kOpenCommand, kImportCommand, kReceiveCommand}) QVERIFY2(Action(window, free)->isEnabled(), free);
  QVERIFY(!Action(window, kStopReceivingCommand)->isEnabled());
  // Once stopped, opening the other log works.
  window.OpenLog(other.Raw());
  QCOMPARE(window.RecordCount(), 7);
}

void ReceptionTest::closingTheWindowEndsTheReception() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  {
    MainWindow window;
    window.show();
    QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
    QVERIFY(server.Accept());
    SendTelemetry(server, 1, 3);
    QTRY_COMPARE(window.RecordCount(), 3);
    // Closing alone must end the reception.
    window.close();
    QVERIFY(!window.Receiving());
  }
  // Closed at a frame boundary: another reception may record into the log.
  MainWindow again;
  QVERIFY(again.StartReceiving(ChoiceFor(server, log.Raw())));
  // The second reception reads the three records that the first one left whole.
  QCOMPARE(again.RecordCount(), 3);
  // The CSV holds a header and three lines, so the first reception's report stayed complete.
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("pass.csv")), "\r\n"), 4);
}

void ReceptionTest::aLogThatCannotBeWrittenEndsTheReception() {
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  // The report switch is off so only the log grows, and the size limit below counts the log alone.
  Action(window, kReportSwitch)->trigger();  // off: only the log grows
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  const Bytes recorded = SendTelemetry(server, 1, 2);
  QTRY_COMPARE(window.RecordCount(), 2);
  {
    // The limit leaves just 10 bytes past the two recorded frames, which the byte comparison below
    // shows is too few for the third frame.
    const FileSizeLimit full(recorded.size() + 10);
    SendTelemetry(server, 3, 3);
    // The failed write ends the reception; leaving the scope restores the limit before the file is
    // read back.
    QTRY_VERIFY(!window.Receiving());
  }
  // A single failure, naming the log and the error number from the size limit.
  QCOMPARE(messages.failures.size(), std::size_t{1});
  QCOMPARE(messages.failures[0].path, log.Raw());
  QCOMPARE(messages.failures[0].errorNumber, EFBIG);
  QCOMPARE(fixtures::ReadFile(log.Raw()), std::string(recorded.begin(), recorded.end()));  // whole frames only
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(StatusText(window), log.Path());
  // Receive is offered again after the failure.
  QVERIFY(Action(window, kReceiveCommand)->isEnabled());
}

void ReceptionTest::logThatCannotBeRecordedIntoIsTold_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("told");
  QTest::newRow("named pipe") << "pipe" << "is not a regular file";
  QTest::newRow("no KISS log") << "no kiss" << "is no KISS log";
  QTest::newRow("recorded into by another program") << "locked" << "is being recorded into by another program";
}

void ReceptionTest::logThatCannotBeRecordedIntoIsTold() {
  QFETCH(QString, kind);
  QFETCH(QString, told);
  fixtures::KissServer server;
  // The "no kiss" row starts from a file that is no KISS log; the others start from a three-record
  // log.
  const LogFile log("pass.kss", kind == u"no kiss" ? NoKissFileLog() : ThreeRecordLog());
  std::string path = log.Raw();
  // For the pipe row the reception is pointed at a FIFO beside the log instead.
  if (kind == u"pipe") {
    path = log.Folder().File("pipe.kss");
    QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
  }
  // Opened here as the other program. For the locked row, flock holds the lock on this descriptor,
  // so the window's own open is refused even inside one process. The lock lasts until `other` is
  // destroyed at the end of the test.
  kvt::UniqueFd other(::open(log.Raw().c_str(), O_RDWR | O_CLOEXEC));
  if (kind == u"locked") QCOMPARE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);

  // Refused before anything starts.
  QVERIFY(!window.StartReceiving(ChoiceFor(server, path)));
  QVERIFY(!window.Receiving());
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices[0].startsWith(QStringLiteral("Cannot receive into this log: ")), qPrintable(messages.notices[0]));
  QVERIFY2(messages.notices[0].contains(told), qPrintable(messages.notices[0]));
  // The refusal comes before connecting: a 0 ms Accept finds no waiting connection.
  QVERIFY(!server.Accept(std::chrono::milliseconds(0)));  // no connection was made
  QVERIFY(Action(window, kOpenCommand)->isEnabled());
  // The refused log is left at its original size.
  QCOMPARE(fixtures::ReadFile(log.Raw()).size(), (kind == u"no kiss" ? NoKissFileLog() : ThreeRecordLog()).size());
}

// A log cut off inside a frame is cut back before anything is appended, and
// the user is told; a frame too long for a log is not recorded, counted in
// the status and named in its tool tip, and the reception goes on.
void ReceptionTest::tornLogIsMendedAndFramesTooLongAreNamed() {
  fixtures::KissServer server;
  const Bytes whole = ThreeRecordLog();
  // Three whole records followed by a fourth frame, timed a second before the pass start.
  const LogFile log("pass.kss", whole + InLog(kPassStartMs - 1000, TelemetryAx25(9)));
  const std::string full = fixtures::ReadFile(log.Raw());
  // Five bytes are cut off, so the fourth frame is torn.
  fixtures::WriteFile(log.Raw(), std::string_view(full).substr(0, full.size() - 5));
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  // One notice, naming a file whose name begins with pass.kss.torn-.
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices[0].contains(QStringLiteral("pass.kss.torn-")), qPrintable(messages.notices[0]));
  // Only the three whole records remain.
  QCOMPARE(window.RecordCount(), 3);

  QVERIFY(server.Accept());
  // Two frames of 600 and 700 bytes of 0x41, then one telemetry frame.
  server.Send(FromModem(kPassStartMs, Bytes(600, 0x41)) + FromModem(kPassStartMs + 1000, Bytes(700, 0x41)) +
              FromModem(kPassStartMs + 2000, TelemetryAx25(4)));
  // Only the telemetry frame adds a record: 3 + 1.
  QTRY_COMPARE(window.RecordCount(), 4);
  // All three frames count as received, and the two oversized ones as not recorded.
  QTRY_VERIFY2(StatusText(window).contains(QStringLiteral("3 frames received, 1 telemetry record, 2 not recorded")),
               qPrintable(StatusText(window)));
  const QString tip = Find<QWidget>(window, kPathBox)->toolTip();
  QVERIFY2(tip.contains(QStringLiteral("frame of 600 bytes from 127.0.0.1 not recorded: longer than a log frame can hold")),
           qPrintable(tip));
  window.StopReceiving();
  // Reopened, the log holds four records: the torn tail is gone and the oversized frames were
  // never written.
  QCOMPARE(window.OpenLog(log.Raw())->recordCount, 4);
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ReceptionTest)
#include "reception_test.moc"
