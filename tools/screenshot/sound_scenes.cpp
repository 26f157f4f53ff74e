/*
 * Plays a sound card from a file: the last records of an opened log become frames again,
 * gen_packets renders each to audio, and sox joins them behind a long lead silence into one raw
 * file. An ALSA configuration then defines a PCM that reads that file as its capture input.
 * ReceiveFromPlayedCard opens the log, writes the card, points ALSA_CONFIG_PATH at the
 * configuration and starts receiving. It then waits until the log's last record comes again with a
 * new time while the level bar shows a level. SaveSoundDialogs shows the sound-card and recording
 * dialogs filled with sample values and passes each to the caller's save function.
 */
#include "tools/screenshot/sound_scenes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>

#include "decoder/record_table.h"
#include "tools/frame_kit.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/receive_dialog.h"
#include "ui/dialogs/recording_dialog.h"
#include "ui/dialogs/sound_card_dialog.h"
#include "ui/widgets/level_bar.h"
#include "ui/window/main_window.h"

namespace kvt::screenshot {
namespace {

// The last records of the log the played card gives again, each followed by this much silence.
constexpr int kFramesPlayed = 40;
// Seconds of silence after each frame, as text handed straight to sox.
constexpr char kSilence[] = "0.3";
// The silence before them (played far faster than real time): the window is connected to Dire Wolf by then.
constexpr char kLeadSilence[] = "120";
// The record view catches up with the table several times a second.
constexpr int kViewCatchUp = 500;

// Fails when the program cannot start, runs longer than 60 s, crashes or exits non-zero, printing
// whatever it wrote to stderr.
bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "kvt-window-screenshot: %s failed: %s\n", qPrintable(program),
                 process.readAllStandardError().constData());
    return false;
  }
  return true;
}

// Record `n` of `records` as a telemetry frame in gen_packets' words.
QString TelemetryText(const kvt::RecordTable& records, int n) {
  // Record numbers run from 1 to Count(), matching WriteCard's loop.
  const kvt::TelemetryRecord record = records.Record(n);
  std::array<std::uint8_t, kvt::kChannelCount> raw{};
  for (int c = 0; c < kvt::kChannelCount; ++c) raw[c] = records.Raw(n, c);
  const kvt::Payload payload = kvt::logmaker::TelemetryPayload(record.edac, static_cast<std::uint8_t>(record.statusLow),
                                                               static_cast<std::uint8_t>(record.statusHigh), raw);
  // gen_packets' text form is a header followed by each payload byte as two zero-padded lowercase
  // hex digits, so byte 10 becomes <0x0a>.
  QString text = QStringLiteral("ZVORIN>RADIRO:");
  for (const std::uint8_t byte : payload) text += QStringLiteral("<0x%1>").arg(byte, 2, 16, QLatin1Char('0'));
  return text;
}

// sox's null input trimmed to the given length gives a silent file at 48 kHz, mono, 16 bits, the
// same rate gen_packets is given.
bool Silence(const QString& path, const char* seconds) {
  return Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                                     QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path,
                                     QStringLiteral("trim"), QStringLiteral("0"), QString::fromLatin1(seconds)});
}

// The ALSA configuration of the PCM "kvtcard", which plays the last records of `records` as frames.
bool WriteCard(const QDir& folder, const QString& config, const kvt::RecordTable& records) {
  const QString silence = folder.filePath(QStringLiteral("silence.wav"));
  const QString lead = folder.filePath(QStringLiteral("lead.wav"));
  if (!Silence(silence, kSilence) || !Silence(lead, kLeadSilence)) return false;
  QStringList parts{lead};
  // With 150 records this plays records 111 to 150. With 25 records it plays all of them from 1.
  for (int n = std::max(1, records.Count() - kFramesPlayed + 1); n <= records.Count(); ++n) {
    const QString text = folder.filePath(QStringLiteral("frame%1.txt").arg(n));
    const QString audio = folder.filePath(QStringLiteral("frame%1.wav").arg(n));
    QFile file(text);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(TelemetryText(records, n).toLatin1());
    file.close();
    if (!Run(QStringLiteral("gen_packets"), {QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-o"), audio, text})) {
      return false;
    }
    // Each frame is followed by the short silence, so the list reads lead, frame, silence, frame,
    // silence, and so on.
    parts << audio << silence;
  }
  const QString raw = folder.filePath(QStringLiteral("card.raw"));
  // With several inputs sox joins them in order. The output is headerless signed 16-bit raw audio.
  if (!Run(QStringLiteral("sox"), QStringList(parts) << QStringLiteral("-t") << QStringLiteral("raw") << QStringLiteral("-e")
                                                     << QStringLiteral("signed-integer") << QStringLiteral("-b")
                                                     << QStringLiteral("16") << raw)) {
    return false;
  }
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // ALSA's file plugin sends playback to the null PCM and /dev/null, and takes capture from the
  // infile, so recording from kvtcard reads the joined frames.
  file.write(QStringLiteral("pcm.null { type null }\npcm.kvtcard { type file slave.pcm \"null\" file \"/dev/null\" "
                            "infile \"%1\" format \"raw\" }\n")
                 .arg(raw)
                 .toUtf8());
  return true;
}

}  // namespace

bool ReceiveFromPlayedCard(kvt::ui::MainWindow& window, const QString& workFolder, const QString& log) {
  const QDir folder(workFolder);
  const QString config = folder.filePath(QStringLiteral("asound.conf"));
  // If the log cannot be opened, the card is never written.
  if (!window.OpenLog(QFile::encodeName(log).toStdString()) || !WriteCard(folder, config, window.Records())) return false;
  // This must be set before ReceiveFromSoundCard so that ALSA finds kvtcard when the device is
  // opened.
  qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config));
  kvt::ui::SoundReceptionChoice choice;
  choice.card = {QStringLiteral("kvtcard"), 1200};
  choice.logPath = QFile::encodeName(kvt::ui::NewLogPath(workFolder, QDateTime::currentDateTimeUtc())).toStdString();
  // Until the log's last record comes again, timed now (not as the log timed it).
  const kvt::TelemetryRecord last = window.Records().Record(window.RecordCount());
  if (!window.ReceiveFromSoundCard(choice)) return false;
  auto* bar = window.findChild<kvt::ui::LevelBar*>();
  // The same edac with a different timestamp means the replayed last frame has been decoded anew.
  // Without a level bar, or while its level is zero, the wait runs the full 60 s and fails.
  const bool came = QTest::qWaitFor(
      [&] {
        const kvt::TelemetryRecord newest = window.Records().Record(window.RecordCount());
        return newest.edac == last.edac && newest.timestamp != last.timestamp && bar && bar->Level();
      },
      60'000);
  // This wait runs whether or not the frame came, so the grabbed view shows the newest records.
  QTest::qWait(kViewCatchUp);
  return came;
}

// Each dialog is saved before the results are combined, so one failed save does not skip the
// other.
bool SaveSoundDialogs(QWidget& window, const QString& folder, const SavePicture& save) {
  kvt::ui::FileDialog files;
  kvt::ui::SoundReceptionChoice card;
  card.card = {QStringLiteral("plughw:1,0"), 1200};
  card.logPath = "/home/station/passes/2024-03-09-0705.kss";
  // The dialog is given this fixed list of device names and descriptions, so the picture does not
  // depend on the machine's own cards.
  const std::vector<kvt::CaptureDevice> devices = {{"default", "the system's default capture device"},
                                                   {"plughw:0,0", "ALC892 Analog"},
                                                   {"plughw:1,0", "USB Audio CODEC"}};
  kvt::ui::SoundCardDialog sound(card, devices, files, &window);
  sound.show();
  bool saved = save(sound, folder + QStringLiteral("/dialog-sound-card.png"));
  sound.hide();

  kvt::ui::RecordingChoice recording;
  recording.recordingPath = "/home/station/recordings/satnogs_8812345_2024-03-09T07-05-03.ogg";
  recording.logPath = "/home/station/recordings/satnogs_8812345_2024-03-09T07-05-03.kss";
  kvt::ui::RecordingDialog decode(recording, 1709967903000, files, &window);
  decode.show();
  saved = save(decode, folder + QStringLiteral("/dialog-decode-recording.png")) && saved;
  decode.hide();
  return saved;
}

}  // namespace kvt::screenshot
