// The main window's menu bar: File (Open, Open Another Station's Log…,
// Import Frames…, Receive from modem…, Receive from Sound Card…, Decode Recording…, Stop receiving,
// Export Chart…, the recent logs, Exit), Settings (the report switch "Write TLM File", on at
// every start, Share Frames…, Keep in Archive and Your Station…,
// remembered), View (the chart's x axis, Mission…) and Info, which acts
// directly.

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

  menus_.file = bar->addMenu(QStringLiteral("&File"));
  menus_.file->setObjectName(names::kFileMenu);
  menus_.open = Item(menus_.file, names::kOpenCommand, QStringLiteral("&Open"));
  menus_.open->setShortcut(QKeySequence::Open);
  menus_.openOtherStation =
      Item(menus_.file, names::kOpenOtherStationCommand, QStringLiteral("Open &Another Station's Log\u2026"));
  menus_.import = Item(menus_.file, names::kImportCommand, QStringLiteral("&Import Frames\u2026"));
  menus_.file->addSeparator();
  menus_.receive = Item(menus_.file, names::kReceiveCommand, QStringLiteral("&Receive from modem\u2026"));
  menus_.receiveSound = Item(menus_.file, names::kReceiveSoundCommand, QStringLiteral("Receive from Sound &Card\u2026"));
  menus_.decodeRecording = Item(menus_.file, names::kDecodeRecordingCommand, QStringLiteral("&Decode Recording\u2026"));
  menus_.stopReceiving = Item(menus_.file, names::kStopReceivingCommand, QStringLiteral("&Stop receiving"));
  menus_.stopReceiving->setEnabled(false);
  menus_.file->addSeparator();
  menus_.exportChart = Item(menus_.file, names::kExportCommand, QStringLiteral("&Export Chart\u2026"));
  // The recent logs come between two separators (which fold into one while there are none).
  menus_.file->addSeparator();
  menus_.recentLogsEnd = menus_.file->addSeparator();
  menus_.exit = Item(menus_.file, names::kExitCommand, QStringLiteral("E&xit"));
  menus_.exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Another window may have opened logs since.
  connect(menus_.file, &QMenu::aboutToShow, this, &MainWindow::ShowRecentLogs);

  menus_.settings = bar->addMenu(QStringLiteral("&Settings"));
  menus_.settings->setObjectName(names::kSettingsMenu);
  menus_.reportSwitch = Item(menus_.settings, names::kReportSwitch, QStringLiteral("&Write TLM File"));
  menus_.reportSwitch->setCheckable(true);
  menus_.reportSwitch->setChecked(true);
  menus_.share = Item(menus_.settings, names::kShareCommand, QStringLiteral("&Share Frames\u2026"));
  menus_.keepInArchive = Item(menus_.settings, names::kKeepInArchiveSwitch, QStringLiteral("&Keep in Archive"));
  menus_.keepInArchive->setCheckable(true);
  menus_.keepInArchive->setChecked(archive_.On());
  menus_.receiveDuringPasses =
      Item(menus_.settings, names::kPassReceptionCommand, QStringLiteral("Receive During &Passes\u2026"));
  menus_.station = Item(menus_.settings, names::kStationCommand, QStringLiteral("Your S&tation\u2026"));
  menus_.limits = Item(menus_.settings, names::kLimitsCommand, QStringLiteral("&Limits\u2026"));

  menus_.view = bar->addMenu(QStringLiteral("&View"));
  menus_.view->setObjectName(names::kViewMenu);
  menus_.axisChoice = new QActionGroup(this);
  menus_.byTime = Item(menus_.view, names::kByTimeCommand, QStringLiteral("By Reception &Time"));
  menus_.byRecord = Item(menus_.view, names::kByRecordCommand, QStringLiteral("By &Record Number"));
  for (QAction* action : {menus_.byTime, menus_.byRecord}) {
    action->setCheckable(true);
    menus_.axisChoice->addAction(action);
  }
  menus_.byTime->setChecked(true);
  menus_.byTime->setEnabled(false);  // until records with timestamps are charted
  menus_.view->addSeparator();
  menus_.mission = Item(menus_.view, names::kMissionCommand, QStringLiteral("&Mission\u2026"));
  menus_.mission->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));

  // Info has no items: a click on the menu bar runs it.
  menus_.info = bar->addAction(QStringLiteral("&Info"));
  menus_.info->setObjectName(names::kInfoCommand);
  menus_.info->setShortcut(QKeySequence(Qt::Key_F1));
  addAction(menus_.info);  // F1 works wherever the focus is in the window

  ShowRecentLogs();
}

void MainWindow::ShowRecentLogs() {
  for (QAction* action : menus_.recentLogs) {
    menus_.file->removeAction(action);
    action->deleteLater();
  }
  menus_.recentLogs.clear();

  const QFontMetrics metrics(menus_.file->font());
  int number = 0;
  for (const std::string& path : UserConfig().RecentLogs()) {
    const QString shown = metrics.elidedText(PathText(path), Qt::ElideMiddle, kRecentLogWidth);
    auto* action = new QAction(QStringLiteral("&%1  %2").arg(++number).arg(QString(shown).replace(QStringLiteral("&"), QStringLiteral("&&"))), this);
    action->setObjectName(names::kRecentLog);
    connect(action, &QAction::triggered, this, [this, path] { OnOpenRecent(path); });
    menus_.file->insertAction(menus_.recentLogsEnd, action);
    menus_.recentLogs.push_back(action);
  }
}

}  // namespace kvt::ui
