// Pictures of the window for the documentation: opens a log in the real
// window (a copy of it, so no report lands beside the original) and saves
// PNGs of what the screen shows: the window, its two menus and the Info window.
//
//   kvt-window-screenshot LOG OUTPUT_FOLDER

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

#include "ui/main_window.h"
#include "ui/info_window.h"

namespace {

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
  std::printf("%s\n", qPrintable(path));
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

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: kvt-window-screenshot LOG OUTPUT_FOLDER\n");
    return 2;
  }
  const QString outputFolder = QDir(args[2]).absolutePath();
  QDir().mkpath(outputFolder);

  // The window starts in a folder of its own, holding its settings file (with
  // the default comment, as from the second start on) and the copied log.
  QTemporaryDir workFolder;
  const QString log = workFolder.filePath(QFileInfo(args[1]).fileName());
  if (!workFolder.isValid() || !QFile::copy(args[1], log)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot copy %s\n", qPrintable(args[1]));
    return 2;
  }
  QFile settings(workFolder.filePath(QStringLiteral("varkvt.ini")));
  if (settings.open(QIODevice::WriteOnly)) settings.write("QX7ZZ\r\n");
  settings.close();
  QDir::setCurrent(workFolder.path());
  kvt::ui::MainWindow window;
  window.move(0, 0);
  window.show();
  Settle();
  window.OpenLog(log);

  bool saved = Save(Picture(window), outputFolder + QStringLiteral("/window.png"));
  saved = Save(MenuPicture(window, "MnuFile"), outputFolder + QStringLiteral("/menu-file.png")) && saved;
  saved = Save(MenuPicture(window, "MnuSettings"), outputFolder + QStringLiteral("/menu-settings.png")) && saved;

  window.findChild<QAction*>(QStringLiteral("MnuInfo"))->trigger();
  for (QWidget* topLevel : QApplication::topLevelWidgets()) {
    if (auto* info = qobject_cast<kvt::ui::InfoWindow*>(topLevel); info && info->isVisible()) {
      saved = Save(Picture(*info), outputFolder + QStringLiteral("/info.png")) && saved;
    }
  }
  return saved ? 0 : 1;
}
