// File → "Decode Recording…": a recording of a pass (WAV, FLAC, OGG)
// demodulated by Dire Wolf into a log (RecordingDecoder), which then opens
// as any log, with its reports and, with Keep in Archive, into the archive.
// The path box shows how far the decode has come; Stop receiving ends it,
// what was decoded kept.

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <cstdint>
#include <optional>
#include <string>

#include "audio/recording_start.h"
#include "ui/counted_text.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/recording_dialog.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/main_window.h"
#include "ui/window/recording_decoder.h"
#include "ui/widgets/text_box.h"

namespace kvt::ui {
namespace {

constexpr char kRecordingFilter[] =
    "Recordings (*.wav;*.flac;*.ogg)|*.wav;*.flac;*.ogg|All Files (*.*)|*.*";

// A file that is there and empty; false for anything else, a file that is not there included.
bool EmptyFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// "1:05" into the recording.
QString Minutes(std::int64_t ms) {
  const std::int64_t seconds = ms / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ProgressText(const std::string& recording, const RecordingProgress& progress) {
  return QStringLiteral("Decoding %1: %2 in; %3 received, %4")
      .arg(FileName(recording), Minutes(progress.positionMs), Counted(progress.frames, "frame"),
           Counted(progress.telemetry, "telemetry record"));
}

}  // namespace

void MainWindow::OnDecodeRecording() {
  if (Loading()) return;  // the item is disabled meanwhile
  UserConfig config;
  const QString chosen = fileDialog_.ChooseRecording(this, config.LastOpenFolder(), QString::fromLatin1(kRecordingFilter));
  if (chosen.isEmpty()) return;
  config.SetLastOpenFolder(QFileInfo(chosen).absolutePath());
  RecordingChoice proposed;
  proposed.recordingPath = LocalPath(chosen);
  proposed.baud = config.SoundCard().baud;
  proposed.logPath = LogPathForRecording(proposed.recordingPath);
  RecordingDialog dialog(proposed, kvt::SatnogsRecordingStart(proposed.recordingPath), fileDialog_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const RecordingChoice choice = dialog.Choice();
  SoundCardChoice remembered = config.SoundCard();
  remembered.baud = choice.baud;
  config.SetSoundCard(remembered);
  DecodeRecording(choice);
}

bool MainWindow::DecodeRecording(const RecordingChoice& choice) {
  if (Loading()) return false;
  const bool logExisted = Exists(choice.logPath);
  RecordingDecoder decoder(choice);
  recordingDecoder_ = &decoder;
  EnableCommands();
  bottomBar_->ShowPath(ProgressText(choice.recordingPath, {}));
  const RecordingOutcome outcome = decoder.Run(
      [this, &choice](const RecordingProgress& progress) { bottomBar_->ShowPath(ProgressText(choice.recordingPath, progress)); });
  recordingDecoder_ = nullptr;
  EnableCommands();
  ShowLogPath();

  if (outcome.logFailure) {
    messageBoxes_.ShowIoFailure(this, *outcome.logFailure, QStringLiteral("The decode of the recording stopped."));
  } else if (outcome.problem) {
    messageBoxes_.ShowNotice(this, QStringLiteral("Cannot decode %1: %2.").arg(FileName(choice.recordingPath), PathText(*outcome.problem)));
  }
  // Whatever came before a failure or a stop is in the log.
  if (outcome.done.frames == 0 && (outcome.problem || outcome.logFailure)) {
    if (!logExisted && EmptyFile(choice.logPath)) ::unlink(choice.logPath.c_str());  // made for nothing
    return false;
  }
  return OpenLog(choice.logPath).has_value();
}

}  // namespace kvt::ui
