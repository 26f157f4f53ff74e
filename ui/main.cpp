// The window program: one decoding state for the whole run, the main window,
// and the log given on the command line opened at start.

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/program.h"
#include "load/load_summary.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window/main_window.h"

namespace {

// With --quit-after-load nobody may be there to close a box: messages go to stderr.
class StderrMessages : public kvt::ui::MessageBoxes {
 public:
  void ShowIoFailure(QWidget*, const kvt::IoFailure& failure, const QString& consequence = {}) override {
    std::fprintf(stderr, "zevorin-kvt: %s\n", qPrintable(kvt::ui::IoFailureText(failure, consequence)));
  }
  void ShowNotice(QWidget*, const QString& text) override {
    std::fprintf(stderr, "zevorin-kvt: %s\n", qPrintable(text));
  }
  // Nobody to ask: the log goes in without a station rather than under a guess.
  std::optional<QString> AskOwnCallsign(QWidget*, const QString&) override { return QString(); }
  std::optional<QString> AskLogStation(QWidget*, const QString&) override { return std::nullopt; }
};

// Exit status after --quit-after-load: as the command-line decoder gives it.
int ExitStatus(const std::optional<kvt::LoadSummary>& summary) { return summary ? kvt::ExitStatusOf(*summary) : 2; }

// The argument that shows as `log`, as the bytes the command line gave: a
// file name that is no UTF-8 keeps its bytes only there.
std::string RawArgument(int argc, char* argv[], const QString& log) {
  for (int i = 1; i < argc; ++i) {
    if (QFile::decodeName(argv[i]) == log) return argv[i];
  }
  return QFile::encodeName(log).toStdString();
}

// The value of --archive as the bytes the command line gave ("--archive PATH"
// or "--archive=PATH", the last one given), for the same reason.
std::string RawArchiveArgument(int argc, char* argv[], const QString& path) {
  static constexpr std::string_view kSpellings[] = {"--archive", "-archive"};
  std::string raw;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    for (const std::string_view option : kSpellings) {
      if (argument == option && i + 1 < argc) {
        raw = argv[i + 1];
      } else if (argument.starts_with(option) && argument.substr(option.size()).starts_with('=')) {
        raw = argument.substr(option.size() + 1);
      }
    }
  }
  return QFile::decodeName(QByteArray::fromStdString(raw)) == path ? raw : QFile::encodeName(path).toStdString();
}

// The program's names, set before any QCoreApplication exists.
void NameTheProgram() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kvt::kWindowProgramName));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kvt::kVersion));
}

// The command line the program understands; the options stay for isSet().
struct CommandLine {
  QCommandLineParser parser;
  QCommandLineOption quitAfterLoad{
      QStringLiteral("quit-after-load"),
      QStringLiteral("Open the log, write its reports, put it into the archive (while Settings > Keep in Archive "
                     "is on), then quit (for scripts and tests). Messages go to stderr; exit status 0 when the log "
                     "loaded, 1 for \"no kiss file\", 2 when a file could not be read or written.")};
  QCommandLineOption archive{
      QStringList{QStringLiteral("archive")},
      QStringLiteral("Keep the logs opened and the frames received in the mission archive at <path> for this run, "
                     "instead of the one of the settings (while Settings > Keep in Archive is on)."),
      QStringLiteral("path")};

  CommandLine() {
    parser.setApplicationDescription(
        QStringLiteral("ZEVORIN KVT Telemetry Decoder: shows the telemetry of a KISS log."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("log"), QStringLiteral("A KISS log to open at start (optional)."),
                                 QStringLiteral("[log]"));
    parser.addOption(quitAfterLoad);
    parser.addOption(archive);
  }
};

// --help and --version need no window: they are answered before Qt looks for
// a display (without one, its platform plugin would end the program).
bool AsksForHelpOrVersion(int argc, char* argv[]) {
  static constexpr std::string_view kOptions[] = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (std::find(std::begin(kOptions), std::end(kOptions), argument) != std::end(kOptions)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  NameTheProgram();
  if (AsksForHelpOrVersion(argc, argv)) {
    const QCoreApplication noWindow(argc, argv);
    CommandLine commandLine;
    commandLine.parser.process(noWindow);  // prints and ends the program
    return 0;
  }

  QApplication app(argc, argv);
  // The menu entry's name (data/org.zevorin.kvt.desktop): desktops find the window's icon by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zevorin.kvt"));

  CommandLine commandLine;
  QCommandLineParser& parser = commandLine.parser;
  parser.process(app);

  const QStringList logs = parser.positionalArguments();
  const bool quitWhenLoaded = parser.isSet(commandLine.quitAfterLoad);
  if (quitWhenLoaded && logs.isEmpty()) {
    std::fprintf(stderr, "zevorin-kvt: --quit-after-load needs a log\n");
    return 2;
  }

  std::unique_ptr<kvt::ui::MessageBoxes> messages;
  if (quitWhenLoaded) messages = std::make_unique<StderrMessages>();

  kvt::ui::MainWindow window(nullptr, messages.get());
  if (parser.isSet(commandLine.archive)) {
    const QString archive = parser.value(commandLine.archive);
    if (archive.isEmpty()) {
      std::fprintf(stderr, "zevorin-kvt: --archive needs a path\n");
      return 2;
    }
    window.SetArchivePath(RawArchiveArgument(argc, argv, archive));
  }
  window.show();

  if (!logs.isEmpty()) {
    const std::string log = RawArgument(argc, argv, logs.first());
    QTimer::singleShot(0, &window, [&window, log, quitWhenLoaded] {
      const std::optional<kvt::LoadSummary> summary = window.OpenLog(log);
      if (!quitWhenLoaded) return;
      window.WaitForArchive();  // the log goes into the archive before the program ends
      QApplication::exit(ExitStatus(summary));
    });
  }
  return QApplication::exec();
}
