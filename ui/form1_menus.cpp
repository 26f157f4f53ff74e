// The main window's menu bar: File (Open, Exit), Settings (the report
// switch "Write TLM File", on at every start) and Info, which acts directly.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/form1.h"

namespace kvt::ui {
namespace {

QAction* Item(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

void Form1::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setFont(normalFont_);

  mnuFile_ = bar->addMenu(QStringLiteral("File"));
  mnuFile_->setObjectName(QStringLiteral("MnuFile"));
  menuFileOpen_ = Item(mnuFile_, "MenuFileOpen", QStringLiteral("Open"));
  menuFileExit_ = Item(mnuFile_, "MenuFileExit", QStringLiteral("Exit"));

  mnuSettings_ = bar->addMenu(QStringLiteral("Settings"));
  mnuSettings_->setObjectName(QStringLiteral("MnuSettings"));
  writeTLMFile_ = Item(mnuSettings_, "WriteTLMFile", QStringLiteral("Write TLM File"));
  writeTLMFile_->setCheckable(true);
  writeTLMFile_->setChecked(true);

  // Info has no items: a click on the menu bar runs it.
  mnuInfo_ = bar->addAction(QStringLiteral("Info"));
  mnuInfo_->setObjectName(QStringLiteral("MnuInfo"));
}

}  // namespace kvt::ui
