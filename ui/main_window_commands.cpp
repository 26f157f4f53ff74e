// The main window's commands: Open, a drop onto the chart, Exit and Info.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include "ui/file_dialog.h"
#include "ui/info_window.h"
#include "ui/main_window.h"

namespace kvt::ui {
namespace {

constexpr char kOpenFilter[] = "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

}  // namespace

void MainWindow::OnOpen() {
  if (Loading()) return;  // the item is disabled while a load runs
  OpenLog(fileDialog_.ChooseLog(this, QString::fromLatin1(kOpenFilter)));  // Cancel gives ""
}

std::optional<kvt::LoadSummary> MainWindow::OpenLog(const QString& path) {
  logPath_ = QFile::encodeName(path).toStdString();
  ShowChannelNames();
  pathBox_->setText(path);
  pathBox_->setCursorPosition(0);
  if (path.isEmpty()) return std::nullopt;
  return LoadLog(path);
}

void MainWindow::OnFilesDropped(const QStringList& paths) {
  // Only the first file is loaded; the channel labels and the path box stay as they are.
  if (paths.isEmpty() || paths.first().isEmpty() || Loading()) return;
  LoadLog(paths.first());
}

void MainWindow::OnExit() {
  // At once, without a question: a running load stops at its next yield and
  // closes its files on the way out.
  StopLoad();
  if (infoWindow_) infoWindow_->close();
  close();
  QApplication::quit();
}

void MainWindow::OnInfo() {
  if (!infoWindow_) infoWindow_ = std::make_unique<InfoWindow>();
  infoWindow_->show();
  infoWindow_->raise();
  infoWindow_->activateWindow();
}

}  // namespace kvt::ui
