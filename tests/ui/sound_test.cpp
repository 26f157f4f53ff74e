// Sound in the window: File → Decode Recording… (a recording made by
// gen_packets, decoded by the real Dire Wolf and sox into a log that then
// opens as any log, each record timed by its frame's end in the recording),
// File → Receive from Sound Card… (no sound card here: an ALSA PCM of the
// test's own, the "file" plugin playing a gen_packets recording as if
// captured), and what the user is told when either cannot be done. No Dire
// Wolf outlives a test.

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "answer_modal.h"
#include "tests/ui/reception_fixtures.h"
#include "tests/ui/sound_fixtures.h"
#include "tests/ui/window_fixtures.h"
#include "ui/dialogs/recording_dialog.h"
#include "ui/dialogs/sound_card_dialog.h"
#include "ui/widgets/level_bar.h"
#include "ui/window/recording_decoder.h"

namespace kvt::ui {
namespace {

using namespace testing;

// 2024-03-09T07:05:03Z.
constexpr double kStart = 1709967903;

// Two telemetry frames with another station's frame between them.
const std::vector<std::string> kFrames = {TelemetryText(258), "N0CALL>APRS:>not the satellite", TelemetryText(259)};
const std::vector<int> kTelemetry = {0, 2};

// Answers the recording's Open dialog with a file chosen beforehand.
class RecordingFiles : public ScriptedDialog {
 public:
  QString ChooseRecording(QWidget*, const QString&, const QString& filter) override {
    recordingFilter = filter;
    return recording;
  }
  QString recording;
  QString recordingFilter;
};

// Sets an environment variable while it lives.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) previous_ = was;
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// Without direwolf: the programs of a folder that holds none.
std::string PathWithout(bool direwolf, const fixtures::TempFolder& empty) {
  return direwolf ? std::getenv("PATH") : empty.Path();
}

}  // namespace

class SoundTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void cleanup() { QCOMPARE(LiveChildren(), std::vector<std::string>{}); }

  void decodeRecordingOpensItsLog_data();
  void decodeRecordingOpensItsLog();
  void decodeFailuresAreTold_data();
  void decodeFailuresAreTold();
  void stoppedDecodeKeepsWhatCame();
  void soundCardReceptionShowsRecordsAndLevel_data();
  void soundCardReceptionShowsRecordsAndLevel();
  void soundCardDirewolfThatDiesIsStartedAgain();
  void soundCardFailuresAreTold_data();
  void soundCardFailuresAreTold();
};

void SoundTest::decodeRecordingOpensItsLog_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("startShown");  // in the dialog: from the file's name, or "" (then typed)
  QTest::newRow("wav at 1200 baud, the start typed") << 1200 << "pass.wav" << "";
  QTest::newRow("wav at 9600 baud, the start typed") << 9600 << "pass.wav" << "";
  QTest::newRow("SatNOGS ogg, the start from its name")
      << 1200 << "satnogs_8812345_2024-03-09T07-05-03.ogg" << "2024-03-09 07:05:03";
}

void SoundTest::decodeRecordingOpensItsLog() {
  QFETCH(int, baud);
  QFETCH(QString, name);
  QFETCH(QString, startShown);
  const fixtures::TempFolder recordings;
  const Recording recording = MakeRecording(recordings, kFrames, baud, name.toStdString());
  RecordingFiles files;
  files.recording = QString::fromStdString(recording.path);
  RecordedMessages messages;
  MainWindow window(&files, &messages);

  QString shown, logProposed;
  AnswerNextModal<RecordingDialog>([&](RecordingDialog* dialog) {
    auto* start = dialog->findChild<QLineEdit*>(QStringLiteral("RecordingStart"));
    shown = start->text();
    if (shown.isEmpty()) start->setText(QStringLiteral("2024-03-09 07:05:03"));
    auto* bauds = dialog->findChild<QComboBox*>(QStringLiteral("RecordingBaud"));
    bauds->setCurrentIndex(bauds->findData(baud));
    logProposed = dialog->findChild<QLineEdit*>(QStringLiteral("RecordInto"))->text();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  Find<QAction>(window, kDecodeRecordingCommand)->trigger();

  QCOMPARE(shown, startShown);
  const std::string log = recordings.File(name.section(u'.', 0, 0).toStdString() + ".kss");
  QCOMPARE(logProposed, QString::fromStdString(log));
  QCOMPARE(messages.notices, QStringList{});
  QCOMPARE(window.LogPath(), log);
  QCOMPARE(window.RecordCount(), static_cast<int>(kTelemetry.size()));
  for (int n = 1; n <= window.RecordCount(); ++n) {
    const double expected = kStart + recording.ends[static_cast<std::size_t>(kTelemetry[static_cast<std::size_t>(n - 1)])];
    const double got = SecondsOf(window.Records().Timestamp(n));
    QVERIFY2(std::abs(got - expected) <= 0.5, qPrintable(QStringLiteral("record %1: %2 s, the frame ended at %3 s")
                                                             .arg(n).arg(got, 0, 'f', 3).arg(expected, 0, 'f', 3)));
  }
  // Opened as any log: its reports are written, and the next decode remembers the baud rate.
  QVERIFY(std::filesystem::exists(recordings.File(name.section(u'.', 0, 0).toStdString() + ".tlm")));
  QCOMPARE(UserConfig().SoundCard().baud, baud);
}

void SoundTest::decodeFailuresAreTold_data() {
  QTest::addColumn<bool>("direwolfInstalled");
  QTest::addColumn<QString>("told");  // a part of what the user is told
  QTest::newRow("no direwolf") << false << "apt install direwolf";
  QTest::newRow("no sound file") << true << "cannot read the recording: ";
}

void SoundTest::decodeFailuresAreTold() {
  QFETCH(bool, direwolfInstalled);
  QFETCH(QString, told);
  const fixtures::TempFolder recordings;
  const std::string notSound = recordings.File("pass.wav");
  fixtures::WriteFile(notSound, fixtures::BytesOf("these are no samples\n"));
  const Environment path("PATH", PathWithout(direwolfInstalled, recordings));
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  RecordingChoice choice;
  choice.recordingPath = notSound;
  choice.startMs = 1709967903000;
  choice.logPath = recordings.File("pass.kss");

  QVERIFY(!window.DecodeRecording(choice));
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices[0].contains(told), qPrintable(messages.notices[0]));
  QCOMPARE(window.RecordCount(), 0);
  QVERIFY(!window.Loading());
  QVERIFY(!std::filesystem::exists(choice.logPath));
}

void SoundTest::stoppedDecodeKeepsWhatCame() {
  const fixtures::TempFolder recordings;
  // Long silences: the decode is still on its way when the first frame is in.
  const Recording recording = MakeRecording(recordings, {TelemetryText(258), TelemetryText(259)}, 1200, "pass.wav", 60);
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QAction* stop = Find<QAction>(window, kStopReceivingCommand);
  bool stopOffered = false;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!StatusText(window).contains(QStringLiteral("1 telemetry record"))) return;
    stopOffered = stop->isEnabled() && !Find<QAction>(window, kOpenCommand)->isEnabled();
    stop->trigger();
  });
  watch.start();
  RecordingChoice choice;
  choice.recordingPath = recording.path;
  choice.startMs = 1709967903000;
  choice.logPath = recordings.File("pass.kss");

  QVERIFY(window.DecodeRecording(choice));
  QVERIFY(stopOffered);
  QCOMPARE(window.RecordCount(), 1);
  QCOMPARE(messages.notices, QStringList{});
  QVERIFY(!stop->isEnabled());
}

void SoundTest::soundCardReceptionShowsRecordsAndLevel_data() {
  QTest::addColumn<bool>("closeWindow");  // else Stop receiving; either ends Dire Wolf (see cleanup)
  QTest::newRow("stopped") << false;
  QTest::newRow("window closed") << true;
}

void SoundTest::soundCardReceptionShowsRecordsAndLevel() {
  QFETCH(bool, closeWindow);
  const fixtures::TempFolder card;
  const Environment alsa("ALSA_CONFIG_PATH", SoundCardPlaying(card, {TelemetryText(258), TelemetryText(259)}));
  UserConfig().SetSoundCard({QStringLiteral("kvtcard"), 1200});
  ScriptedDialog files;
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  window.show();

  QString deviceProposed;
  const std::string log = card.File("card.kss");
  AnswerNextModal<SoundCardDialog>([&](SoundCardDialog* dialog) {
    deviceProposed = dialog->findChild<QComboBox*>(QStringLiteral("SoundDevice"))->currentText();
    dialog->findChild<QLineEdit*>(QStringLiteral("RecordInto"))->setText(QString::fromStdString(log));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // Nothing else starts while Dire Wolf does (its start lets the window's
  // events go on). Seen on three looks in a row: the dialog's own loop may
  // still turn once after it is hidden, before its answer is taken.
  bool inside = true, openOfferedMeanwhile = false;
  int looksOffered = 0;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const bool offered = inside && !QApplication::activeModalWidget() && !window.Receiving() &&
                         Find<QAction>(window, kOpenCommand)->isEnabled();
    looksOffered = offered ? looksOffered + 1 : 0;
    if (looksOffered >= 3) openOfferedMeanwhile = true;
  });
  watch.start();
  Find<QAction>(window, kReceiveSoundCommand)->trigger();
  inside = false;
  QVERIFY(!openOfferedMeanwhile);
  QCOMPARE(deviceProposed, QStringLiteral("kvtcard"));
  QVERIFY2(window.Receiving(), qPrintable(messages.notices.join(u'\n')));

  auto* bar = Find<LevelBar>(window, QLatin1String("LevelBar"));
  QVERIFY(bar->isVisible());
  QVERIFY(QTest::qWaitFor([&] { return window.RecordCount() == 2 && bar->Level().has_value(); }, 30000));
  QVERIFY2(StatusText(window).startsWith(QStringLiteral("Connected")), qPrintable(StatusText(window)));
  QVERIFY2(StatusTip(window).startsWith(QStringLiteral("Receiving from Dire Wolf on kvtcard into ")),
           qPrintable(StatusTip(window)));
  // The status's text ends before the bar.
  auto* status = Find<QLineEdit>(window, kPathBox);
  QVERIFY(status->textMargins().right() >= bar->width());

  if (closeWindow) {
    window.close();
  } else {
    Find<QAction>(window, kStopReceivingCommand)->trigger();
  }
  QVERIFY(!window.Receiving());
  QCOMPARE(LiveChildren(), std::vector<std::string>{});  // Dire Wolf ended, the window still there
  QVERIFY(window.findChild<LevelBar*>() == nullptr);
  QCOMPARE(status->textMargins().right(), 0);
}

void SoundTest::soundCardDirewolfThatDiesIsStartedAgain() {
  const fixtures::TempFolder card;
  const Environment alsa("ALSA_CONFIG_PATH", SoundCardPlaying(card, {TelemetryText(258)}));
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);
  QVERIFY(window.ReceiveFromSoundCard({{QStringLiteral("kvtcard"), 1200}, card.File("card.kss")}));
  QVERIFY(QTest::qWaitFor([&] { return window.RecordCount() == 1; }, 30000));
  const std::vector<std::string> children = LiveChildren();
  QCOMPARE(children.size(), std::size_t{1});
  ::kill(std::stoi(children[0]), SIGKILL);
  QVERIFY(QTest::qWaitFor([&] { return StatusText(window).startsWith(QStringLiteral("No connection")); }, 20000));

  QVERIFY2(QTest::qWaitFor([&] { return messages.noticesAside.size() >= 2; }, 20000),
           qPrintable(messages.noticesAside.join(u'\n')));
  QVERIFY2(messages.noticesAside[0].startsWith(QStringLiteral("Sound card: Dire Wolf stopped: ")), qPrintable(messages.noticesAside[0]));
  QCOMPARE(messages.noticesAside[1], QStringLiteral("Sound card: Dire Wolf started again."));
  // The reception connects to the new Dire Wolf, on the same port.
  QVERIFY(QTest::qWaitFor([&] { return StatusText(window).startsWith(QStringLiteral("Connected")); }, 20000));
  QCOMPARE(LiveChildren().size(), std::size_t{1});
  window.StopReceiving();
}

void SoundTest::soundCardFailuresAreTold_data() {
  QTest::addColumn<bool>("direwolfInstalled");
  QTest::addColumn<QString>("device");
  QTest::addColumn<QStringList>("told");  // parts of what the user is told
  QTest::newRow("no direwolf") << false << "default" << QStringList{"apt install direwolf"};
  QTest::newRow("no such device") << true << "plughw:9,0"
                                  << QStringList{"Could not open audio device plughw:9,0", "plugged in"};
}

void SoundTest::soundCardFailuresAreTold() {
  QFETCH(bool, direwolfInstalled);
  QFETCH(QString, device);
  QFETCH(QStringList, told);
  const fixtures::TempFolder folder;
  const Environment path("PATH", PathWithout(direwolfInstalled, folder));
  RecordedMessages messages;
  MainWindow window(nullptr, &messages);

  QVERIFY(!window.ReceiveFromSoundCard({{device, 1200}, folder.File("card.kss")}));
  QCOMPARE(messages.notices.size(), 1);
  for (const QString& part : told) QVERIFY2(messages.notices[0].contains(part), qPrintable(messages.notices[0]));
  QVERIFY(!window.Receiving());
  QVERIFY(!std::filesystem::exists(folder.File("card.kss")));
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::SoundTest)
#include "sound_test.moc"
