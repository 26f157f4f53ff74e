// The main window's menu bar: File (Open, Exit), Settings (the report
// switch "Write TLM File", on at every start) and Info, which acts directly.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/main_window.h"

namespace kvt::ui {
namespace {

QAction* Item(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setFont(normalFont_);

  fileMenu_ = bar->addMenu(QStringLiteral("File"));
  fileMenu_->setObjectName(QStringLiteral("MnuFile"));
  openAction_ = Item(fileMenu_, "MenuFileOpen", QStringLiteral("Open"));
  exitAction_ = Item(fileMenu_, "MenuFileExit", QStringLiteral("Exit"));

  settingsMenu_ = bar->addMenu(QStringLiteral("Settings"));
  settingsMenu_->setObjectName(QStringLiteral("MnuSettings"));
  reportSwitch_ = Item(settingsMenu_, "WriteTLMFile", QStringLiteral("Write TLM File"));
  reportSwitch_->setCheckable(true);
  reportSwitch_->setChecked(true);

  // Info has no items: a click on the menu bar runs it.
  infoAction_ = bar->addAction(QStringLiteral("Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
}

}  // namespace kvt::ui
