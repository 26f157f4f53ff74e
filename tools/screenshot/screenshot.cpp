// Pictures of the window for the documentation: opens a log in the real
// window (a copy of it, so no report lands beside the original), shows one
// of its records and saves a PNG of what the screen shows.
//
//   kvt-window-screenshot [--record N|last] [--zoom] [--screen] [--with-menus]
//                         [--receiving REPLAY] [--sound-card] [--dialogs] [--by-record]
//                         [--empty-comment] [--export CHART.png] LOG PICTURE.png
//
//   --record     the record to show (default 1)
//   --zoom       zoom the chart in on the records around it
//   --screen     the whole screen rather than the window
//   --with-menus also the window with each menu open, and the Info window,
//                beside PICTURE (menu-file.png, menu-settings.png,
//                menu-view.png, info.png)
//   --receiving  the window receiving LOG from the modem REPLAY (the path of
//                kvt-replay), part way through the pass, instead of opening it
//   --sound-card the window receiving from a sound card (an ALSA PCM of our
//                own playing LOG's last records as gen_packets frames) into
//                a new log, the level bar showing
//   --dialogs    also the Receive from Modem, Share Frames, Receive from
//                Sound Card and Decode Recording dialogs beside PICTURE
//                (dialog-receive.png, dialog-share.png,
//                dialog-sound-card.png, dialog-decode-recording.png)
//   --by-record  the chart by record number (View → By Record Number)
//   --empty-comment  the comment box emptied, showing its hint
//   --export     also the chart as File → Export Chart writes it, to this PNG
//   --mission    also the mission view's record table and the Limits dialog
//                beside PICTURE (mission-table.png, limits-dialog.png)

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "ui/control_names.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/receive_dialog.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/chart_export.h"
#include "ui/window/info_window.h"
#include "ui/window/main_window.h"
#include "tools/screenshot/mission_scenes.h"
#include "tools/screenshot/sound_scenes.h"

using namespace kvt::ui::names;

namespace {

// Records either side of the shown one that a zoomed chart shows.
constexpr int kZoomRecords = 12;

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// A part of the screen as it shows now (open menus included); the widget's
// own rendering where there is no screen to read.
QPixmap Picture(QWidget& widget, QRect area) {
  Settle();
  QScreen* screen = widget.screen();
  if (screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  }
  return widget.grab();
}

QPixmap Picture(QWidget& widget) { return Picture(widget, widget.frameGeometry()); }

bool Save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
  return true;
}

// The window with one of its menus open.
QPixmap MenuPicture(kvt::ui::MainWindow& window, const char* menuName) {
  auto* menu = window.findChild<QMenu*>(QLatin1String(menuName));
  window.menuBar()->setActiveAction(menu->menuAction());
  Settle();
  const QRect area = window.frameGeometry().united(menu->geometry()).adjusted(0, 0, 0, 4);
  QPixmap picture = Picture(window, area);
  menu->hide();
  Settle();
  return picture;
}

bool SaveExtras(kvt::ui::MainWindow& window, const QString& folder) {
  bool saved = true;
  for (const char* menu : {kFileMenu, kSettingsMenu, kViewMenu}) {
    const QString name = QStringLiteral("menu-%1.png").arg(QString::fromLatin1(menu + 3).toLower());
    saved = Save(MenuPicture(window, menu), folder + u'/' + name) && saved;
  }
  window.findChild<QAction*>(kInfoCommand)->trigger();
  for (QWidget* topLevel : QApplication::topLevelWidgets()) {
    if (auto* info = qobject_cast<kvt::ui::InfoWindow*>(topLevel); info && info->isVisible()) {
      saved = Save(Picture(*info), folder + QStringLiteral("/info.png")) && saved;
      info->close();
    }
  }
  return saved;
}

// The replayed pass's pace (ten minutes in fifteen seconds), and the
// records the picture waits for: about half of the sample pass.
constexpr char kReplaySpeed[] = "40";
constexpr int kRecordsReceived = 90;
// The modem's port in the picture, where it is free (soundmodem's and
// gr-satellites'); else one the system picks.
constexpr quint16 kModemPort = 8100;

quint16 FreePort() {
  QTcpServer probe;
  if (probe.listen(QHostAddress::LocalHost, kModemPort) || probe.listen(QHostAddress::LocalHost, 0)) return probe.serverPort();
  return 0;
}

// The window receiving `log` from kvt-replay, part way through it.
bool Receive(kvt::ui::MainWindow& window, const QString& replay, const QString& log, QProcess& modem) {
  const quint16 port = FreePort();
  modem.start(replay, {log, QStringLiteral("--port"), QString::number(port), QStringLiteral("--speed"),
                       QString::fromLatin1(kReplaySpeed)});
  if (!modem.waitForReadyRead(10'000)) {  // it says when it listens
    std::fprintf(stderr, "kvt-window-screenshot: %s did not start\n", qPrintable(replay));
    return false;
  }
  kvt::ui::ReceptionChoice choice;
  choice.modem.host = QStringLiteral("localhost");
  choice.modem.port = QString::number(port);
  choice.logPath = QFile::encodeName(kvt::ui::NewLogPath(QDir::currentPath(), QDateTime::currentDateTimeUtc())).toStdString();
  if (!window.StartReceiving(choice)) return false;
  return QTest::qWaitFor([&] { return window.RecordCount() >= kRecordsReceived; }, 60'000);
}

// The two dialogs of receiving and sharing, filled in as a station would.
bool SaveDialogs(kvt::ui::MainWindow& window, const QString& folder) {
  kvt::ui::FileDialog files;
  kvt::ui::ReceptionChoice choice;
  choice.logPath = "/home/station/passes/2024-03-09-0705.kss";
  kvt::ui::ReceiveDialog receive(choice, files, &window);
  receive.show();
  bool saved = Save(Picture(receive), folder + QStringLiteral("/dialog-receive.png"));
  receive.hide();

  kvt::ShareSettings sharing;
  sharing.noradId = 99901;
  sharing.callsign = "QX7ZZ";
  sharing.latitude = 49.73145;
  sharing.longitude = 8.95564;
  sharing.enabled = true;
  kvt::ui::ShareDialog share(sharing, &window);
  share.show();
  saved = Save(Picture(share), folder + QStringLiteral("/dialog-share.png")) && saved;
  share.hide();
  return kvt::screenshot::SaveSoundDialogs(
             window, folder, [](QWidget& dialog, const QString& path) { return Save(Picture(dialog), path); }) &&
         saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kvt-window-screenshot"));
  QCommandLineParser parser;
  const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("Record to show."), QStringLiteral("N|last"),
                                  QStringLiteral("1"));
  const QCommandLineOption zoom(QStringLiteral("zoom"), QStringLiteral("Zoom the chart in on the record."));
  const QCommandLineOption wholeScreen(QStringLiteral("screen"), QStringLiteral("Picture of the whole screen."));
  const QCommandLineOption withMenus(QStringLiteral("with-menus"), QStringLiteral("Also the menus and Info."));
  const QCommandLineOption receiving(QStringLiteral("receiving"), QStringLiteral("Receive LOG from this kvt-replay."),
                                     QStringLiteral("REPLAY"));
  const QCommandLineOption soundCard(QStringLiteral("sound-card"), QStringLiteral("Receive LOG's last records from a sound card."));
  const QCommandLineOption dialogs(QStringLiteral("dialogs"), QStringLiteral("Also the Receive and Share dialogs."));
  const QCommandLineOption byRecord(QStringLiteral("by-record"), QStringLiteral("The chart by record number."));
  const QCommandLineOption emptyComment(QStringLiteral("empty-comment"), QStringLiteral("The comment box emptied."));
  const QCommandLineOption exportChart(QStringLiteral("export"), QStringLiteral("Also the chart exported to this PNG."),
                                       QStringLiteral("CHART"));
  const QCommandLineOption mission(QStringLiteral("mission"), QStringLiteral("Also the record table and the Limits dialog."));
  parser.addOptions({record, zoom, wholeScreen, withMenus, receiving, soundCard, dialogs, byRecord, emptyComment, exportChart, mission});
  parser.process(app);
  if (parser.positionalArguments().size() != 2) {
    std::fprintf(stderr,
                 "usage: kvt-window-screenshot [--record N|last] [--zoom] [--screen] [--with-menus] [--receiving REPLAY] "
                 "[--sound-card] [--dialogs] LOG PICTURE\n");
    return 2;
  }
  const QString source = parser.positionalArguments()[0];
  const QString replay = QFileInfo(parser.value(receiving)).absoluteFilePath();  // before the folder changes
  const QString picture = QFileInfo(parser.positionalArguments()[1]).absoluteFilePath();
  const QString exported = parser.isSet(exportChart) ? QFileInfo(parser.value(exportChart)).absoluteFilePath() : QString();
  QDir().mkpath(QFileInfo(picture).absolutePath());

  // The window starts in a folder of its own, holding its settings file (with
  // the default comment, as from the second start on), the copied log and
  // the user's configuration.
  QTemporaryDir workFolder;
  const QString log = workFolder.filePath(QFileInfo(source).fileName());
  if (!workFolder.isValid() || !QFile::copy(source, log)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot copy %s\n", qPrintable(source));
    return 2;
  }
  QFile settings(workFolder.filePath(QStringLiteral("varkvt.ini")));
  if (settings.open(QIODevice::WriteOnly)) settings.write("QX7ZZ\r\n");
  settings.close();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(workFolder.filePath(QStringLiteral("config"))));
  // The mission archive the window keeps the log in: never the user's own.
  qputenv("XDG_DATA_HOME", QFile::encodeName(workFolder.filePath(QStringLiteral("data"))));
  QDir::setCurrent(workFolder.path());
  // The station's call sign, as a user gave it when first asked.
  kvt::ui::UserConfig().SetStationCallsign(QStringLiteral("DL1ABC"));

  kvt::ui::MainWindow window;
  window.show();
  Settle();
  QProcess modem;
  auto* scrollBar = window.findChild<QScrollBar*>(kRecordScrollBar);
  if (parser.isSet(receiving)) {
    if (!Receive(window, replay, log, modem)) return 1;
  } else if (parser.isSet(soundCard)) {
    if (!kvt::screenshot::ReceiveFromPlayedCard(window, workFolder.path(), log)) return 1;
  } else {
    window.OpenLog(QFile::encodeName(log).toStdString());
    const QString shown = parser.value(record);
    scrollBar->setValue(shown == u"last" ? scrollBar->maximum() : shown.toInt());
  }
  if (parser.isSet(byRecord)) window.findChild<QAction*>(kByRecordCommand)->trigger();
  if (parser.isSet(emptyComment)) window.findChild<QLineEdit*>(kCommentBox)->clear();
  if (parser.isSet(zoom)) {
    auto* chart = window.findChild<kvt::ui::ChannelChart*>(kChart);
    const int row = scrollBar->value();
    const double first = chart->KeyOf(std::max(1, row - kZoomRecords));
    const double last = chart->KeyOf(std::min(window.RecordCount(), row + kZoomRecords));
    chart->xAxis->setRange(first, last);
    chart->SetMarkedRow(row);
    chart->replot();
  }
  Settle();

  QPixmap shot = parser.isSet(wholeScreen) ? window.screen()->grabWindow(0) : Picture(window);
  bool saved = Save(shot, picture);
  if (!exported.isEmpty()) {
    auto* chart = window.findChild<kvt::ui::ChannelChart*>(kChart);
    if (const std::optional<QString> failure = kvt::ui::ExportChart(*chart, exported, QFileInfo(source).fileName())) {
      std::fprintf(stderr, "kvt-window-screenshot: %s\n", qPrintable(*failure));
      saved = false;
    } else {
      std::printf("%s\n", qPrintable(exported));
    }
  }
  if (parser.isSet(withMenus)) saved = SaveExtras(window, QFileInfo(picture).absolutePath()) && saved;
  if (parser.isSet(dialogs)) saved = SaveDialogs(window, QFileInfo(picture).absolutePath()) && saved;
  if (parser.isSet(mission)) {
    const QString folder = QFileInfo(picture).absolutePath();
    saved = kvt::screenshot::SaveMissionTable(workFolder.path(), folder + QStringLiteral("/mission-table.png")) && saved;
    saved = kvt::screenshot::SaveLimitsDialog(folder + QStringLiteral("/limits-dialog.png")) && saved;
  }
  window.StopReceiving();
  modem.kill();
  modem.waitForFinished();
  return saved ? 0 : 1;
}
