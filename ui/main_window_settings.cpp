// The main window's start-up and its comment box: the comment lives in a
// one-line settings file in the folder the program was started in.

#include <QLineEdit>

#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/settings_file.h"

namespace kvt::ui {

void MainWindow::OnStartUp() {
  ShowChannelNames();
  settingsPath_ = SettingsPathIn(CurrentDirectory());  // later changes of the folder do not move it
  if (const std::optional<QString> comment = SettingsFile(settingsPath_).ReadFirstLine()) {
    commentBox_->setText(*comment);  // a change: the file is rewritten with this line alone
  } else {
    // First start (or an unreadable file): the default goes into the file, the box stays empty.
    WriteSettings(QString::fromLatin1(kDefaultComment));
  }
}

void MainWindow::OnCommentChanged() { WriteSettings(commentBox_->text()); }

void MainWindow::WriteSettings(const QString& comment) {
  const std::optional<kvt::IoFailure> failure = SettingsFile(settingsPath_).Write(comment);
  if (!failure || settingsFailureShown_) return;
  settingsFailureShown_ = true;  // every keystroke would fail alike
  messageBoxes_.ShowIoFailure(this, *failure);
}

}  // namespace kvt::ui
