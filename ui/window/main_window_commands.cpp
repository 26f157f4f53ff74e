// The main window's commands: Open (also of a recent log), a drop onto the
// chart, Export Chart, Exit and Info. Import Frames and receiving from a
// modem have files of their own.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/chart_export.h"
#include "ui/widgets/text_box.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/info_window.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

constexpr char kOpenFilter[] = "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

}  // namespace

void MainWindow::EnableCommands() {
  for (QAction* command : {menus_.open, menus_.openOtherStation, menus_.import, menus_.receive, menus_.receiveSound,
                           menus_.decodeRecording}) {
    command->setEnabled(!Loading());
  }
  menus_.stopReceiving->setEnabled(Receiving() || recordingDecoder_ != nullptr);
}

void MainWindow::OnOpen() {
  if (Loading()) return;  // the item is disabled while a load runs
  UserConfig config;
  const QString chosen = fileDialog_.ChooseLog(this, config.LastOpenFolder(), QString::fromLatin1(kOpenFilter));
  if (!chosen.isEmpty()) config.SetLastOpenFolder(QFileInfo(chosen).absolutePath());
  OpenLog(LocalPath(chosen));  // Cancel gives ""
}

void MainWindow::OnOpenOtherStation() {
  if (Loading()) return;
  UserConfig config;
  const QString chosen = fileDialog_.ChooseLog(this, config.LastOpenFolder(), QString::fromLatin1(kOpenFilter));
  if (chosen.isEmpty()) return;
  config.SetLastOpenFolder(QFileInfo(chosen).absolutePath());
  const std::optional<QString> station = messageBoxes_.AskLogStation(this, QFileInfo(chosen).fileName());
  if (!station) return;
  OpenLog(LocalPath(chosen), LogOwner::Station(station->toStdString()));
}

void MainWindow::OnOpenRecent(const std::string& path) {
  if (Loading()) return;
  OpenLog(path);
}

std::optional<kvt::LoadSummary> MainWindow::OpenLog(const std::string& path, const LogOwner& owner) {
  if (Loading()) return std::nullopt;  // a load cannot run twice at once
  logPath_ = path;
  ShowChannelNames();
  bottomBar_->ShowPath(PathText(path));
  if (path.empty()) return std::nullopt;
  return LoadAndRemember(path, owner);
}

void MainWindow::OnFilesDropped(const QByteArrayList& paths) {
  // Only the first file is loaded; the channel labels and the path box stay as they are.
  if (paths.isEmpty() || paths.first().isEmpty() || Loading()) return;
  LoadAndRemember(paths.first().toStdString());
}

std::optional<kvt::LoadSummary> MainWindow::LoadAndRemember(const std::string& path, const LogOwner& owner) {
  // The load remembers a log it could open as it begins.
  std::optional<kvt::LoadSummary> summary = LoadLog(path, owner);
  if (summary && summary->result == kvt::LoadResult::LogUnreadable) {
    UserConfig().RemoveRecentLog(path);  // gone or unreadable: no use offering it again
    ShowRecentLogs();
  }
  return summary;
}

void MainWindow::OnExportChart() {
  // Beside the log, named after it up to its first dot, as its reports are.
  const QFileInfo log(PathText(logPath_));
  const QString folder = logPath_.empty() ? UserConfig().LastOpenFolder() : log.absolutePath();
  const QString name = logPath_.empty() ? QStringLiteral("chart") : log.fileName().section(u'.', 0, 0);
  const QString suggestion = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name + QStringLiteral(".png"));

  const QString path = fileDialog_.ChooseExportPath(this, QStringLiteral("Export Chart"), suggestion,
                                                       QString::fromLatin1(kChartExportFilter));
  if (path.isEmpty()) return;
  const QString logName = logPath_.empty() ? QStringLiteral("no log") : log.fileName();
  if (const std::optional<QString> failure = ExportChart(*chartPanel_->Chart(), path, logName)) {
    messageBoxes_.ShowNotice(this, *failure);
  }
}

void MainWindow::OnExit() {
  // At once, without a question: a running load stops at its next yield and
  // closes its files on the way out; a reception ends between two batches.
  StopLoad();
  StopReceiving();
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
