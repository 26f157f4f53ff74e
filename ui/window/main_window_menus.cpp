// The main window's menu bar: File (Open, Import Frames…, Receive from
// modem…, Stop receiving, Export Chart…, the recent logs, Exit), Settings
// (the report switch "Write TLM File", on at every start, and Share
// Frames…), View (the chart's x axis) and Info, which acts directly.

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "ui/control_names.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

// Recent logs longer than this (pixels) show with their middle left out.
constexpr int kRecentLogWidth = 480;

QAction* Item(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();

  fileMenu_ = bar->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(names::kFileMenu);
  openAction_ = Item(fileMenu_, names::kOpenCommand, QStringLiteral("&Open"));
  openAction_->setShortcut(QKeySequence::Open);
  importAction_ = Item(fileMenu_, names::kImportCommand, QStringLiteral("&Import Frames\u2026"));
  fileMenu_->addSeparator();
  receiveAction_ = Item(fileMenu_, names::kReceiveCommand, QStringLiteral("&Receive from modem\u2026"));
  stopReceivingAction_ = Item(fileMenu_, names::kStopReceivingCommand, QStringLiteral("&Stop receiving"));
  stopReceivingAction_->setEnabled(false);
  fileMenu_->addSeparator();
  exportAction_ = Item(fileMenu_, names::kExportCommand, QStringLiteral("&Export Chart\u2026"));
  // The recent logs come between two separators (which fold into one while there are none).
  fileMenu_->addSeparator();
  recentLogsEnd_ = fileMenu_->addSeparator();
  exitAction_ = Item(fileMenu_, names::kExitCommand, QStringLiteral("E&xit"));
  exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Another window may have opened logs since.
  connect(fileMenu_, &QMenu::aboutToShow, this, &MainWindow::ShowRecentLogs);

  settingsMenu_ = bar->addMenu(QStringLiteral("&Settings"));
  settingsMenu_->setObjectName(names::kSettingsMenu);
  reportSwitch_ = Item(settingsMenu_, names::kReportSwitch, QStringLiteral("&Write TLM File"));
  reportSwitch_->setCheckable(true);
  reportSwitch_->setChecked(true);
  shareAction_ = Item(settingsMenu_, names::kShareCommand, QStringLiteral("&Share Frames\u2026"));

  viewMenu_ = bar->addMenu(QStringLiteral("&View"));
  viewMenu_->setObjectName(names::kViewMenu);
  axisChoice_ = new QActionGroup(this);
  byTimeAction_ = Item(viewMenu_, names::kByTimeCommand, QStringLiteral("By Reception &Time"));
  byRecordAction_ = Item(viewMenu_, names::kByRecordCommand, QStringLiteral("By &Record Number"));
  for (QAction* action : {byTimeAction_, byRecordAction_}) {
    action->setCheckable(true);
    axisChoice_->addAction(action);
  }
  byTimeAction_->setChecked(true);
  byTimeAction_->setEnabled(false);  // until records with timestamps are charted

  // Info has no items: a click on the menu bar runs it.
  infoAction_ = bar->addAction(QStringLiteral("&Info"));
  infoAction_->setObjectName(names::kInfoCommand);
  infoAction_->setShortcut(QKeySequence(Qt::Key_F1));
  addAction(infoAction_);  // F1 works wherever the focus is in the window

  ShowRecentLogs();
}

void MainWindow::ShowRecentLogs() {
  for (QAction* action : recentActions_) {
    fileMenu_->removeAction(action);
    action->deleteLater();
  }
  recentActions_.clear();

  const QFontMetrics metrics(fileMenu_->font());
  int number = 0;
  for (const std::string& path : UserConfig().RecentLogs()) {
    const QString shown = metrics.elidedText(PathText(path), Qt::ElideMiddle, kRecentLogWidth);
    auto* action = new QAction(QStringLiteral("&%1  %2").arg(++number).arg(QString(shown).replace(QStringLiteral("&"), QStringLiteral("&&"))), this);
    action->setObjectName(names::kRecentLog);
    connect(action, &QAction::triggered, this, [this, path] { OnOpenRecent(path); });
    fileMenu_->insertAction(recentLogsEnd_, action);
    recentActions_.push_back(action);
  }
}

}  // namespace kvt::ui
