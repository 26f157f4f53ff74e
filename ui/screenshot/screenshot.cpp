// Pictures of the window for the documentation: loads a log into the real
// window (a copy of it, so no report lands beside the original) and saves
// PNGs of what the screen shows.
//
//   kvt-window-screenshot LOG OUTPUT_FOLDER

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

#include "decoder/decoding_state.h"
#include "ui/form1.h"

namespace {

void Settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// The widget as the screen shows it (menus and tool tips included when they
// are open over it); its own rendering where there is no screen to read.
QPixmap Picture(QWidget& widget) {
  Settle();
  QScreen* screen = widget.screen();
  if (screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
    return screen->grabWindow(0, widget.x(), widget.y(), widget.frameGeometry().width(),
                              widget.frameGeometry().height());
  }
  return widget.grab();
}

bool Save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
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

  // The window starts in a folder of its own: its settings file and the
  // reports of the copied log stay there.
  QTemporaryDir workFolder;
  const QString log = workFolder.filePath(QFileInfo(args[1]).fileName());
  if (!workFolder.isValid() || !QFile::copy(args[1], log)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot copy %s\n", qPrintable(args[1]));
    return 2;
  }
  QDir::setCurrent(workFolder.path());

  kvt::DecodingState state;
  kvt::ui::Form1 form(state);
  form.move(0, 0);
  form.show();
  Settle();
  form.LoadLog(log);

  return Save(Picture(form), outputFolder + QStringLiteral("/window.png")) ? 0 : 1;
}
