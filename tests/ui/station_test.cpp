// Who the window says heard a log or a reception: the call sign the user
// gave for the station (asked for once, the first time one is needed, and
// remembered), or the station the user named for another station's log.
// Never the placeholder comment of a first start, never "you" for a log of
// another station, and nothing shared under a call sign nobody typed.

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>

#include "answer_modal.h"
#include "archive/archive_store.h"
#include "decoder/station_log.h"
#include "tests/ui/reception_fixtures.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/dialogs/station_dialog.h"
#include "ui/settings_file.h"
#include "ui/user_config.h"

namespace kvt::ui {
namespace {

using namespace testing;

// Who heard the records of the archive at `path`, read as another program would.
struct Heard {
  std::set<std::string> stations;
  int records = 0;
  int withoutStation = 0;
};

Heard HeardIn(const std::string& path) {
  Heard heard;
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path, kvt::OpenMode::ReadOnly);
  if (!opened.store) return heard;
  opened.store->ForEachRecord({}, true, [&heard](const kvt::ArchivedRecord& record) {
    ++heard.records;
    if (record.stations.empty()) ++heard.withoutStation;
    heard.stations.insert(record.stations.begin(), record.stations.end());
    return true;
  });
  return heard;
}

// Two telemetry frames under a timestamp of their own; `edac` tells logs apart.
Bytes TimedLog(std::uint16_t edac) {
  return fixtures::TimestampFrame(kFirstTimestamp) + fixtures::TelemetryFrame(edac, 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7}) +
         fixtures::TimestampFrame(kSecondTimestamp) +
         fixtures::TelemetryFrame(static_cast<std::uint16_t>(edac + 1), 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7});
}

// The call sign the Share dialog shows when it opens (it is then cancelled).
QString ShareCallsignShown(MainWindow& window) {
  QString shown;
  AnswerNextModal<ShareDialog>([&shown](ShareDialog* dialog) {
    shown = Find<QLineEdit>(*dialog, QStringLiteral("ShareCallsign"))->text();
    dialog->reject();
  });
  Find<QAction>(window, QLatin1String(kShareCommand))->trigger();
  return shown;
}

}  // namespace

class StationTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogTakesOneWord_data();
  void dialogTakesOneWord();
  void ownLogsGoInUnderTheCallSignGivenOnce();
  void thePlaceholderIsNeverProposed();
  void declinedKeepsNothingAndAsksNoMoreThisRun();
  void yourStationGivesItAfterAll();
  void anotherStationsLogGoesInUnderThatStation();
  void aReceptionGoesInUnderTheCallSignGiven();
  void shareProposesTheStationsCallSign();
};

void StationTest::dialogTakesOneWord_data() {
  QTest::addColumn<bool>("another");  // another station's log, else this station's own call sign
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("okEnabled");
  QTest::addColumn<QString>("callsign");
  QTest::newRow("own") << false << QStringLiteral(" DL1ABC ") << true << QStringLiteral("DL1ABC");
  QTest::newRow("own, empty") << false << QString() << false << QString();
  QTest::newRow("own, two words") << false << QStringLiteral("DL1ABC portable") << false << QString();
  QTest::newRow("another's") << true << QStringLiteral("OK2XYZ") << true << QStringLiteral("OK2XYZ");
  QTest::newRow("another's, not known") << true << QStringLiteral("  ") << true << QString();
  QTest::newRow("another's, two words") << true << QStringLiteral("OK2XYZ\tOK1") << false << QString();
}

// A call sign is one word; only another station's may be left empty.
void StationTest::dialogTakesOneWord() {
  QFETCH(bool, another);
  QFETCH(QString, typed);
  QFETCH(bool, okEnabled);
  QFETCH(QString, callsign);
  StationDialog dialog(another ? StationDialog::Question::LogStation : StationDialog::Question::OwnCallsign,
                       QStringLiteral("pass.kss"));
  Find<QLineEdit>(dialog, QStringLiteral("StationCallsign"))->setText(typed);
  QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), okEnabled);
  if (okEnabled) QCOMPARE(dialog.Callsign(), callsign);
}

void StationTest::ownLogsGoInUnderTheCallSignGivenOnce() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder firstStart;
  const LogFile first("first.kss", TimedLog(10));
  const LogFile second("second.kss", TimedLog(20));
  RecordedMessages messages;
  messages.ownCallsignAnswer = QStringLiteral("DL1ABC");
  {
    MainWindow window(nullptr, &messages);
    QCOMPARE(BoxText(window, kCommentBox), QString());  // a first start's box stays empty
    QVERIFY(window.OpenLog(first.Raw()));
    QVERIFY(window.OpenLog(second.Raw()));
    window.WaitForArchive();
  }
  QCOMPARE(messages.callsignsProposed, QStringList{QString()});  // asked once, proposing nothing
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
  QCOMPARE(HeardIn(config.ArchivePath()).records, 4);

  // The next start shows the placeholder in the comment box; the call sign given stays.
  MainWindow next(nullptr, &messages);
  QCOMPARE(BoxText(next, kCommentBox), QString::fromLatin1(kDefaultComment));
  const LogFile third("third.kss", TimedLog(30));
  QVERIFY(next.OpenLog(third.Raw()));
  next.WaitForArchive();
  QCOMPARE(messages.callsignsProposed.size(), 1);
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
  QCOMPARE(UserConfig().StationCallsign(), QStringLiteral("DL1ABC"));
}

void StationTest::thePlaceholderIsNeverProposed() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder secondStart;
  fixtures::WriteFile(secondStart.File("varkvt.ini"), fixtures::BytesOf("QX7ZZ\r\n"));
  const LogFile log("pass.kss", TimedLog(10));
  RecordedMessages messages;
  messages.ownCallsignAnswer = QStringLiteral("DL1ABC");
  {
    MainWindow window(nullptr, &messages);
    QCOMPARE(ShareCallsignShown(window), QString());
    QVERIFY(window.OpenLog(log.Raw()));
    window.WaitForArchive();
    QCOMPARE(messages.callsignsProposed, QStringList{QString()});
  }
  // A comment the user typed is proposed (and still has to be confirmed).
  const testing::UserConfigFolder again(testing::UserConfigFolder::kNoStationYet);
  MainWindow window(nullptr, &messages);
  Find<QLineEdit>(window, kCommentBox)->setText(QStringLiteral("AB1CD"));
  QCOMPARE(ShareCallsignShown(window), QStringLiteral("AB1CD"));
  QVERIFY(window.OpenLog(log.Raw()));
  QCOMPARE(messages.callsignsProposed.last(), QStringLiteral("AB1CD"));
}

void StationTest::declinedKeepsNothingAndAsksNoMoreThisRun() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder start;
  const LogFile log("pass.kss", TimedLog(10));
  RecordedMessages messages;  // the user declines
  {
    MainWindow window(nullptr, &messages);
    QVERIFY(window.OpenLog(log.Raw()));
    QVERIFY(window.OpenLog(log.Raw()));
    window.WaitForArchive();
    QCOMPARE(window.RecordCount(), 2);  // the log shows all the same
  }
  QCOMPARE(messages.callsignsProposed.size(), 1);
  QCOMPARE(HeardIn(config.ArchivePath()).records, 0);
  QCOMPARE(UserConfig().StationCallsign(), QString());

  // Asked again at the next start; the log goes in then, as the station's.
  messages.ownCallsignAnswer = QStringLiteral("DL1ABC");
  MainWindow next(nullptr, &messages);
  QVERIFY(next.OpenLog(log.Raw()));
  next.WaitForArchive();
  QCOMPARE(messages.callsignsProposed.size(), 2);
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
}

// Declined at first, given by Settings → Your Station… in the same run: the
// logs opened from then on go in.
void StationTest::yourStationGivesItAfterAll() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder start;
  const LogFile log("pass.kss", TimedLog(10));
  RecordedMessages messages;  // the user declines
  MainWindow window(nullptr, &messages);
  QVERIFY(window.OpenLog(log.Raw()));
  messages.ownCallsignAnswer = QStringLiteral("DL1ABC");
  Find<QAction>(window, QLatin1String(kStationCommand))->trigger();
  QCOMPARE(UserConfig().StationCallsign(), QStringLiteral("DL1ABC"));
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(messages.callsignsProposed.size(), 2);  // the first log's question, then the command's
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
}

void StationTest::anotherStationsLogGoesInUnderThatStation() {
  const testing::UserConfigFolder config;  // the station's call sign is kTestStation
  const StartFolder start;
  const LogFile log("theirs.kss", TimedLog(10));
  const LogFile unknown("unknown.kss", TimedLog(20));
  ScriptedDialog files;
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  QAction* openOther = Find<QAction>(window, QLatin1String(kOpenOtherStationCommand));

  files.answer = log.Path();
  messages.logStationAnswer = QStringLiteral("OK2XYZ");
  openOther->trigger();
  window.WaitForArchive();
  QCOMPARE(messages.logStationsAsked, QStringList{QStringLiteral("theirs.kss")});
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"OK2XYZ"});

  // Opened again as one's own: the archive knows the log, and "you" are not added.
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"OK2XYZ"});

  // A station left empty is unknown: the records go in heard by no one named.
  files.answer = unknown.Path();
  messages.logStationAnswer = QString();
  openOther->trigger();
  window.WaitForArchive();
  QCOMPARE(HeardIn(config.ArchivePath()).withoutStation, 2);

  // Cancel opens nothing.
  files.answer = QString::fromStdString(log.Folder().File("other.kss"));
  messages.logStationAnswer.reset();
  openOther->trigger();
  QCOMPARE(window.LogPath(), unknown.Raw());
  QCOMPARE(messages.callsignsProposed, QStringList());
}

void StationTest::aReceptionGoesInUnderTheCallSignGiven() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder start;
  fixtures::KissServer server;
  const LogFile log("pass.kss", {});
  std::filesystem::remove(log.Raw());
  RecordedMessages messages;
  messages.ownCallsignAnswer = QStringLiteral("DL1ABC");
  MainWindow window(nullptr, &messages);
  QVERIFY(window.StartReceiving(ChoiceFor(server, log.Raw())));
  QVERIFY(server.Accept());
  server.Send(FromModem(kPassStartMs, TelemetryAx25(1)) + FromModem(kPassStartMs + 1000, TelemetryAx25(2)));
  QTRY_COMPARE(window.RecordCount(), 2);
  window.StopReceiving();
  QCOMPARE(messages.callsignsProposed.size(), 1);
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
}

void StationTest::shareProposesTheStationsCallSign() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);
  const StartFolder start;
  RecordedMessages messages;
  {
    MainWindow window(nullptr, &messages);
    // The call sign typed for sharing is the station's from now on.
    AnswerNextModal<ShareDialog>([](ShareDialog* dialog) {
      Find<QLineEdit>(*dialog, QStringLiteral("ShareCallsign"))->setText(QStringLiteral("DL1ABC"));
      dialog->accept();
    });
    Find<QAction>(window, QLatin1String(kShareCommand))->trigger();
  }
  QCOMPARE(UserConfig().StationCallsign(), QStringLiteral("DL1ABC"));

  UserConfig().SetSharing({});
  MainWindow window(nullptr, &messages);
  QCOMPARE(ShareCallsignShown(window), QStringLiteral("DL1ABC"));
  const LogFile log("pass.kss", TimedLog(10));
  QVERIFY(window.OpenLog(log.Raw()));
  window.WaitForArchive();
  QCOMPARE(messages.callsignsProposed, QStringList());
  QCOMPARE(HeardIn(config.ArchivePath()).stations, std::set<std::string>{"DL1ABC"});
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::StationTest)
#include "station_test.moc"
