// Sharing received frames with a telemetry database from the window: the
// Share Frames dialog (sending only once everything is filled in) and where
// its settings are kept, and a reception that shares, against a KISS server
// and an HTTP server of the test's own on 127.0.0.1.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "answer_modal.h"
#include "share/share_queue.h"
#include "share/sids_form.h"
#include "support/share_fixtures.h"
#include "support/test_http_server.h"
#include "tests/ui/reception_fixtures.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/user_config.h"
#include "ui/window/reception_status.h"

namespace kvt::ui {
namespace {

using namespace testing;
using sharetest::Reply;
using sharetest::TestHttpServer;

// Shorthand for `Find<QLineEdit>` with a Latin-1 object name.
QLineEdit* Field(const QObject& dialog, const char* name) { return Find<QLineEdit>(dialog, QLatin1String(name)); }

// Points the user's data folder (the share queue) at a fresh temporary folder while it lives.
class UserDataFolder {
 public:
  // `dir_` is built before the constructor body runs, so its path exists when the variable is set;
  // the 1 overwrites any value already there.
  UserDataFolder() { ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1); }
  // The variable is removed on exit, not set back to an earlier value.
  ~UserDataFolder() { ::unsetenv("XDG_DATA_HOME"); }
  UserDataFolder(const UserDataFolder&) = delete;
  UserDataFolder& operator=(const UserDataFolder&) = delete;

 private:
  fixtures::TempFolder dir_;
};

// Sends telemetry frames numbered first..last, a second apart; returns them as shared.
std::vector<kvt::SharedFrame> SendTelemetry(fixtures::KissServer& server, int first, int last) {
  // Each frame is timed `kPassStartMs` plus 1000 ms times its number, so frames 1..2 are timed at
  // +1000 and +2000 ms.
  std::vector<kvt::SharedFrame> frames;
  Bytes stream;
  for (int n = first; n <= last; ++n) {
    frames.push_back({kPassStartMs + 1000 * n, TelemetryAx25(n)});
    // Each frame is wrapped as the modem would deliver it, with its receive time.
    stream = stream + FromModem(frames.back().receivedMs, frames.back().ax25);
  }
  // All frames are sent in one write after being joined, so they reach the window together.
  server.Send(stream);
  return frames;
}

}  // namespace

class ShareTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  // The members are built once for the test object, in declaration order, so every slot shares the
  // same start folder, configuration folder and data folder.
  testing::UserConfigFolder config_;
  UserDataFolder data_;

 private slots:
  void sendingCanBeSwitchedOnOnlyWhenAllIsFilledIn();
  void settingsAreKeptInTheUserConfiguration();
  void receivedTelemetryIsSentWithItsTime();
  void aRefusalIsToldOnce();
  void aQueueInUseIsToldAndReceptionGoesOn();
  void statusCarriesTheSharingNews();
};

void ShareTest::sendingCanBeSwitchedOnOnlyWhenAllIsFilledIn() {
  // With default settings the URL field has its default and sending stays disabled until NORAD ID,
  // call sign and a valid position are all filled in.
  ShareDialog dialog(kvt::ShareSettings{});
  auto* sending = Find<QCheckBox>(dialog, "ShareSending");
  QCOMPARE(Field(dialog, "ShareUrl")->text(), QStringLiteral("https://db.satnogs.org/api/telemetry/"));
  QVERIFY(!sending->isEnabled());
  QVERIFY(!dialog.Settings().enabled);

  Field(dialog, "ShareNorad")->setText(QStringLiteral("51025"));
  Field(dialog, "ShareCallsign")->setText(QStringLiteral("DL1ABC"));
  QVERIFY(!sending->isEnabled());
  // A latitude of 91 is out of range: sending stays disabled and the note names the bad latitude.
  Field(dialog, "SharePosition")->setText(QStringLiteral("91,8.9"));
  QVERIFY(!sending->isEnabled());
  QVERIFY2(Find<QLabel>(dialog, "ShareNote")->text().contains(QStringLiteral("latitude 91")),
           qPrintable(Find<QLabel>(dialog, "ShareNote")->text()));
  Field(dialog, "SharePosition")->setText(QStringLiteral("49.73145, 8.95564"));
  QVERIFY(sending->isEnabled());
  sending->setChecked(true);
  const kvt::ShareSettings typed = dialog.Settings();
  QVERIFY(typed.enabled);
  // `noradId` is compared as a long, hence 51025L.
  QCOMPARE(typed.noradId, 51025L);
  QCOMPARE(*typed.latitude, 49.73145);
  QCOMPARE(*typed.longitude, 8.95564);

  // A field emptied again switches sending off.
  Field(dialog, "ShareCallsign")->setText(QStringLiteral("DL1 ABC"));
  QVERIFY(!sending->isEnabled());
  QVERIFY(!sending->isChecked());
  QVERIFY(!dialog.Settings().enabled);
}

void ShareTest::settingsAreKeptInTheUserConfiguration() {
  // A local configuration folder hides the member one, so this test starts with nothing kept.
  const testing::UserConfigFolder config;  // nothing kept yet
  {
    MainWindow window;
    // A comment is typed so the test can show that the dialog never takes it as the call sign.
    Find<QLineEdit>(window, kCommentBox)->setText(QStringLiteral("QX7ZZ"));
    QString callsignShown;
    // The answer is registered before the action is triggered, because the modal dialog blocks
    // until it is answered.
    AnswerNextModal<ShareDialog>([&](ShareDialog* dialog) {
      callsignShown = Field(*dialog, "ShareCallsign")->text();
      Field(*dialog, "ShareNorad")->setText(QStringLiteral("51025"));
      Field(*dialog, "SharePosition")->setText(QStringLiteral("-33.86785,151.20732"));
      Find<QCheckBox>(*dialog, "ShareSending")->setChecked(true);
      dialog->accept();
    });
    Find<QAction>(window, kShareCommand)->trigger();
    // The station's call sign, never the placeholder comment, until the user types another.
    QCOMPARE(callsignShown, QString::fromLatin1(testing::kTestStation));
  }
  // The window has been destroyed at the end of the block above before the kept settings are read
  // back.
  const kvt::ShareSettings kept = UserConfig().Sharing();
  QVERIFY(kept.enabled);
  QCOMPARE(kept.noradId, 51025L);
  QCOMPARE(kept.callsign, std::string(testing::kTestStation));
  QCOMPARE(*kept.latitude, -33.86785);
  QCOMPARE(*kept.longitude, 151.20732);
  QCOMPARE(kept.url, std::string(kvt::kDefaultShareUrl));

  // The next run's dialog shows them; Cancel keeps them.
  MainWindow window;
  QString positionShown;
  bool sendingShown = false;
  AnswerNextModal<ShareDialog>([&](ShareDialog* dialog) {
    positionShown = Field(*dialog, "SharePosition")->text();
    sendingShown = Find<QCheckBox>(*dialog, "ShareSending")->isChecked();
    // The NORAD ID is cleared and the dialog rejected; the check below shows that Cancel stored
    // nothing.
    Field(*dialog, "ShareNorad")->clear();
    dialog->reject();
  });
  Find<QAction>(window, kShareCommand)->trigger();
  QCOMPARE(positionShown, QStringLiteral("-33.86785,151.20732"));
  QVERIFY(sendingShown);
  QCOMPARE(UserConfig().Sharing().noradId, 51025L);
}

void ShareTest::receivedTelemetryIsSentWithItsTime() {
  TestHttpServer http;
  http.AnswerWith(Reply::Status(201, "Created"));
  const kvt::ShareSettings station = fixtures::StationSharing(http.Url());
  UserConfig().SetSharing(station);
  fixtures::KissServer modem;
  // The log already holds three records from an earlier pass, so after two telemetry frames the
  // window counts 3 + 2 = 5; the other station's frame adds none.
  const LogFile log("pass.kss", ThreeRecordLog());  // an earlier pass: never sent
  MainWindow window;
  QVERIFY(window.StartReceiving(ChoiceFor(modem, log.Raw())));
  QVERIFY(modem.Accept());

  const std::vector<kvt::SharedFrame> sent = SendTelemetry(modem, 1, 2);
  const Bytes otherStation = fixtures::DataFrameContents("CQ", "DL1AB", fixtures::BytesOf("hello"));
  modem.Send(FromModem(kPassStartMs + 5000, Bytes(otherStation.begin() + 1, otherStation.end())));  // no telemetry: not sent
  // Only the two telemetry frames reach the HTTP server.
  QTRY_COMPARE(http.Requests().size(), std::size_t{2});
  QTRY_VERIFY2(StatusText(window).endsWith(QStringLiteral("; shared: 2 sent, 0 queued, 0 failed")), qPrintable(StatusText(window)));
  QTRY_COMPARE(window.RecordCount(), 5);
  window.StopReceiving();
  // The bodies must match the form body built for each frame, in the order the frames were sent.
  QCOMPARE(http.DeliveredBodies(),
           (std::vector<std::string>{kvt::SidsFormBody(station, sent[0]), kvt::SidsFormBody(station, sent[1])}));
  // After stopping, still exactly two requests: the earlier pass's records are never sent.
  QCOMPARE(http.Requests().size(), std::size_t{2});
}

// Sharing news never interrupts a pass: no box, modal or not; the status box
// and its tool tip tell it, a refusal once.
void ShareTest::aRefusalIsToldOnce() {
  TestHttpServer http;
  // Every frame is refused with status 400 and a reason text.
  http.AnswerWith(Reply::Status(400, "Bad Request", "unknown satellite"));
  UserConfig().SetSharing(fixtures::StationSharing(http.Url()));
  fixtures::KissServer modem;
  const LogFile log("pass.kss", {});
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QVERIFY(window.StartReceiving(ChoiceFor(modem, log.Raw())));
  QVERIFY(modem.Accept());

  SendTelemetry(modem, 1, 3);
  QTRY_VERIFY2(StatusText(window).contains(QStringLiteral("; shared: 0 sent, 0 queued, 3 failed")), qPrintable(StatusText(window)));
  const QString news = QStringLiteral("Sharing frames: the server refused a frame: 400 Bad Request: unknown satellite");
  QTRY_VERIFY2(StatusTip(window).contains(news), qPrintable(StatusTip(window)));
  // Three refusals, but the news appears in the tool tip only once.
  QCOMPARE(StatusTip(window).count(news), 1);
  QCOMPARE(messages.noticesAside, QStringList());
  QCOMPARE(messages.notices, QStringList());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // The log starts empty, so all three records come from this pass although none was shared.
  QCOMPARE(window.RecordCount(), 3);  // recorded all the same

  // Stopped, the window tells nothing more: the news was told.
  window.StopReceiving();
  QCOMPARE(messages.noticesAside, QStringList());
}

void ShareTest::aQueueInUseIsToldAndReceptionGoesOn() {
  TestHttpServer http;
  UserConfig().SetSharing(fixtures::StationSharing(http.Url()));
  // The queue in the default folder (under the temporary data folder) is held by this object for
  // the whole test.
  const kvt::ShareQueue held(kvt::DefaultShareQueueFolder());  // as another window receiving would
  fixtures::KissServer modem;
  const LogFile log("pass.kss", {});
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QVERIFY(window.StartReceiving(ChoiceFor(modem, log.Raw())));
  // Starting succeeds with no notice or notice aside; the tool tip alone tells that sharing is
  // off.
  QCOMPARE(messages.notices, QStringList());
  QCOMPARE(messages.noticesAside, QStringList());
  const QString tip = StatusTip(window);
  QVERIFY2(tip.contains(QStringLiteral("No frames are shared during this reception: ")) &&
               tip.contains(QStringLiteral("in use by another running program")),
           qPrintable(tip));

  QVERIFY(modem.Accept());
  SendTelemetry(modem, 1, 2);
  QTRY_COMPARE(window.RecordCount(), 2);
  QTRY_VERIFY2(StatusText(window).startsWith(QStringLiteral("Connected to 127.0.0.1:%1; 2 frames received, 2 telemetry records")
                                                 .arg(modem.Port())),
               qPrintable(StatusText(window)));
  // Sharing never started, so no frame reaches the HTTP server even though both are recorded.
  QCOMPARE(http.Requests().size(), std::size_t{0});
}

// The most detailed forms carry the news, the shorter ones may leave it to the tool tip.
void ShareTest::statusCarriesTheSharingNews() {
  // The status is built by hand, so the texts can be checked without a reception.
  ReceptionStatus status;
  status.link = kvt::LinkState::Connected;
  status.host = QStringLiteral("localhost");
  status.port = QStringLiteral("8001");
  status.frames = 3;
  status.telemetry = 3;
  status.shared = kvt::ShareCounts{0, 0, 3, 0};
  status.sharingNews = {QStringLiteral("the server refused a frame: 400 Bad Request")};
  // The first text is the most detailed form and the last the shortest; only the first carries the
  // news in parentheses.
  const QStringList texts = ReceptionStatusTexts(status);
  QCOMPARE(texts.first(), QStringLiteral("Connected to localhost:8001; 3 frames received, 3 telemetry records; "
                                         "shared: 0 sent, 0 queued, 3 failed (the server refused a frame: 400 Bad "
                                         "Request)"));
  QVERIFY(!texts.last().contains(QStringLiteral("refused")));
  QCOMPARE(ReceptionStatusTip(status, QStringLiteral("/x/pass.kss")),
           QStringLiteral("Receiving from localhost:8001 into /x/pass.kss\n"
                          "Sharing frames: the server refused a frame: 400 Bad Request"));

  // With no counts, the detailed form reads "not shared" and still carries the news.
  status.shared.reset();  // sharing could not start
  QCOMPARE(ReceptionStatusTexts(status).first(),
           QStringLiteral("Connected to localhost:8001; 3 frames received, 3 telemetry records; not shared (the "
                          "server refused a frame: 400 Bad Request)"));
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ShareTest)
#include "share_test.moc"
