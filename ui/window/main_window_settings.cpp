// The main window's start-up and its comment box: the comment lives in a
// one-line settings file in the folder the program was started in. Where
// that folder cannot take the file, the comment is kept in the user's
// configuration folder instead, and read from there at the next start when
// the start-up folder has no readable file. The comment goes into the
// reports only: what goes into the archive is heard by the station's call
// sign, which the user gives (asked for once) and window.conf keeps.

#include <QDir>
#include <QFile>

#include "ui/dialogs/message_boxes.h"
#include "ui/settings_file.h"
#include "ui/user_config.h"
#include "ui/widgets/text_box.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

QString FallbackSettingsPath() { return SettingsPathIn(UserConfigFolder()); }

QString FailureText(const kvt::IoFailure& failure) {
  return QStringLiteral("error %1, %2").arg(failure.errorNumber).arg(QString::fromLocal8Bit(failure.systemText));
}

}  // namespace

void MainWindow::OnStartUp() {
  ShowChannelNames();
  settingsFile_.path = SettingsPathIn(CurrentDirectory());  // later changes of the folder do not move it
  std::optional<QString> comment = SettingsFile(settingsFile_.path).ReadFirstLine();
  if (!comment) comment = SettingsFile(FallbackSettingsPath()).ReadFirstLine();
  if (comment) {
    bottomBar_->CommentBox()->setText(*comment);  // a change: the file is rewritten with this line alone
  } else {
    // First start (or an unreadable file): the default goes into the file, the box stays empty.
    WriteSettings(QString::fromLatin1(kDefaultComment));
  }
}

void MainWindow::OnCommentChanged() { WriteSettings(bottomBar_->CommentBox()->text()); }

std::optional<std::string> MainWindow::OwnStation() {
  const QString given = UserConfig().StationCallsign();
  if (!given.isEmpty()) return given.toStdString();
  if (ownStationDeclined_) return std::nullopt;
  const std::optional<QString> answer = messageBoxes_.AskOwnCallsign(this, ProposedCallsign());
  if (!answer) {
    ownStationDeclined_ = true;
    return std::nullopt;
  }
  if (!answer->isEmpty()) UserConfig().SetStationCallsign(*answer);
  return answer->toStdString();
}

QString MainWindow::ProposedCallsign() const {
  const UserConfig config;
  if (const QString given = config.StationCallsign(); !given.isEmpty()) return given;
  if (const QString shared = QString::fromStdString(config.Sharing().callsign); !shared.isEmpty()) return shared;
  const QString comment = bottomBar_->CommentBox()->text().trimmed();
  return comment == QLatin1String(kDefaultComment) ? QString() : comment;
}

void MainWindow::OnStation() {
  const std::optional<QString> answer = messageBoxes_.AskOwnCallsign(this, ProposedCallsign());
  if (!answer || answer->isEmpty()) return;
  UserConfig().SetStationCallsign(*answer);
  ownStationDeclined_ = false;
}

void MainWindow::WriteSettings(const QString& comment) {
  std::optional<kvt::IoFailure> startFolderFailure;
  if (settingsFile_.inStartFolder) {
    startFolderFailure = SettingsFile(settingsFile_.path).Write(comment);
    if (!startFolderFailure) return;
    settingsFile_.inStartFolder = false;  // every keystroke would fail alike
  }
  const QString startFolderPath = settingsFile_.path;
  settingsFile_.path = FallbackSettingsPath();
  QDir().mkpath(UserConfigFolder());
  const std::optional<kvt::IoFailure> fallbackFailure = SettingsFile(settingsFile_.path).Write(comment);
  if (settingsFile_.failureShown || (!startFolderFailure && !fallbackFailure)) return;

  // One message for the run, saying where the comment went.
  settingsFile_.failureShown = true;
  QString text = QStringLiteral("The comment cannot be kept in \"%1\" (%2)")
                     .arg(startFolderPath, startFolderFailure ? FailureText(*startFolderFailure) : QString());
  if (fallbackFailure) {
    text += QStringLiteral(", nor in \"%1\" (%2): it will be lost when the program ends.")
                .arg(settingsFile_.path, FailureText(*fallbackFailure));
  } else {
    text += QStringLiteral(": it is kept in \"%1\" instead.").arg(settingsFile_.path);
  }
  messageBoxes_.ShowNotice(this, text);
}

}  // namespace kvt::ui
