// The main window's commands: Open, a drop onto the chart, Exit and Info.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include "ui/file_dialog.h"
#include "ui/form1.h"
#include "ui/info_window.h"
#include "ui/window_load_host.h"

namespace kvt::ui {
namespace {

constexpr char kOpenFilter[] = "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

}  // namespace

void Form1::MenuFileOpen_Click() {
  if (Loading()) return;  // the item is disabled while a load runs
  commonDialog1_.FileName = QString();
  commonDialog1_.Filter = QString::fromLatin1(kOpenFilter);
  commonDialog1_.FilterIndex = 1;
  commonDialog1_.ShowOpen(this);  // Cancel leaves the file name ""
  OpenLog(commonDialog1_.FileName);
}

std::optional<kvt::LoadSummary> Form1::OpenLog(const QString& path) {
  logPath_ = QFile::encodeName(path).toStdString();
  InitChannels();
  text4_->setText(path);
  text4_->setCursorPosition(0);
  if (path.isEmpty()) return std::nullopt;
  return LoadLog(path);
}

void Form1::MSChart1_FilesDropped(const QStringList& paths) {
  // Only the first file is loaded; the channel labels and the path box stay as they are.
  if (paths.isEmpty() || paths.first().isEmpty() || Loading()) return;
  LoadLog(paths.first());
}

void Form1::MenuFileExit_Click() {
  // At once, without a question: a running load stops at its next yield and
  // closes its files on the way out.
  if (activeLoad_) activeLoad_->RequestStop();
  if (info_) info_->close();
  close();
  QApplication::quit();
}

void Form1::MnuInfo_Click() {
  if (!info_) info_ = std::make_unique<Info>();
  info_->show();
  info_->raise();
  info_->activateWindow();
}

}  // namespace kvt::ui
