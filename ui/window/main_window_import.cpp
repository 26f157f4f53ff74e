// File → "Import Frames…": a telemetry database's frame export (lines, or
// the API's JSON) becomes a log of our own beside it (the export's name up
// to its first dot, "-imported.kss", so that the log's reports never land
// on the export), which is then loaded. An import never replaces a file:
// where that name is taken, the user chooses another one, a free one
// proposed, until the name is free or the user cancels. What the import
// did is told in a box.

#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>

#include <cstdint>
#include <string>

#include "import/frame_export.h"
#include "import/imported_log.h"
#include "reports/report_paths.h"
#include "ui/counted_text.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

constexpr char kExportFilter[] = "Frame Exports (*.csv;*.txt;*.json)|*.csv;*.txt;*.json|All Files (*.*)|*.*";

// "2 lines not read (line 4: <problem>; line 9: <problem>)", "; …" where more were not read than are named.
QString LinesNotRead(const kvt::FrameExport& contents) {
  const char* const unit = contents.items ? "item" : "line";
  QString text = Counted(contents.badLines, unit) + QStringLiteral(" not read");
  if (contents.firstBadLines.empty()) return text;
  QStringList named;
  for (const kvt::BadLine& bad : contents.firstBadLines) {
    const std::string_view problem = kvt::LineProblemText(bad.problem);
    named << QStringLiteral("%1 %2: %3").arg(QLatin1String(unit)).arg(bad.number).arg(QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size())));
  }
  if (contents.badLines > contents.firstBadLines.size()) named << QStringLiteral("\u2026");
  return text + QStringLiteral(" (") + named.join(QStringLiteral("; ")) + QStringLiteral(")");
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// ", heard by 3 stations" where the export names the observers.
QString Stations(const kvt::FrameExport& contents) {
  if (contents.stations == 0) return {};
  if (contents.stations > kvt::kMaxStationsCounted) {
    return QStringLiteral(", heard by more than %1").arg(Counted(kvt::kMaxStationsCounted, "station"));
  }
  return QStringLiteral(", heard by %1").arg(Counted(contents.stations, "station"));
}

// The log proposed for an export: beside it, its name up to the first dot,
// "-imported" (never the export's own name, so the log's reports are not
// the export), from the second on with "-2", "-3", ..., then ".kss".
std::string LogNameFor(const std::string& exportPath, int number) {
  const std::size_t slash = exportPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = exportPath.find('.', nameStart);
  const std::string base = exportPath.substr(0, dot == std::string::npos ? exportPath.size() : dot) + "-imported";
  return base + (number == 1 ? "" : "-" + std::to_string(number)) + ".kss";
}

// The first of those names that is free and whose reports are not the export.
std::string FreeLogName(const std::string& exportPath) {
  for (int number = 1;; ++number) {
    const std::string log = LogNameFor(exportPath, number);
    const kvt::ReportPaths reports = kvt::ReportPathsFor(log);
    if (!Exists(log) && !kvt::IsSameFile(exportPath, reports.reportPath) && !kvt::IsSameFile(exportPath, reports.csvPath)) {
      return log;
    }
  }
}

// The wait pointer while the export is read and the log written.
class BusyPointer {
 public:
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

void MainWindow::OnImport() {
  if (Loading()) return;  // the item is disabled meanwhile
  UserConfig config;
  const QString chosen = fileDialog_.ChooseFrameExport(this, config.LastOpenFolder(), QString::fromLatin1(kExportFilter));
  if (chosen.isEmpty()) return;
  config.SetLastOpenFolder(QFileInfo(chosen).absolutePath());
  const std::string exportPath = LocalPath(chosen);

  std::string log = LogNameFor(exportPath, 1);
  while (Exists(log)) {
    const QString other = fileDialog_.ChooseLogToWrite(
        this, QStringLiteral("Import Frames: %1 exists, choose another name").arg(FileName(log)),
        PathText(FreeLogName(exportPath)));
    if (other.isEmpty()) return;
    log = LocalPath(other);
  }

  kvt::ImportOutcome outcome;
  {
    const BusyPointer busy;
    // The import runs in the window's thread: a FIFO, which may never end, is not read here.
    kvt::ImportSettings settings;
    settings.fifoAllowed = false;
    outcome = kvt::ImportFrameExport(exportPath, log, settings);
  }
  using Result = kvt::ImportOutcome::Result;
  const kvt::FrameExport& contents = outcome.contents;
  switch (outcome.result) {
    case Result::Written:
      break;
    case Result::NoFrame:
      messageBoxes_.ShowNotice(this, QStringLiteral("Nothing imported: no %1 of %2 holds a frame (%3).")
                                         .arg(QLatin1String(contents.items ? "item" : "line"), FileName(exportPath),
                                              LinesNotRead(contents)));
      return;
    case Result::LogExists:
      messageBoxes_.ShowNotice(
          this, QStringLiteral("Nothing imported: %1 exists already, and an import never replaces a file.").arg(PathText(log)));
      return;
    case Result::ExportUnreadable:
      if (outcome.failure->errorNumber == 0) {  // a device, a socket, a FIFO: no system error to tell
        messageBoxes_.ShowNotice(this, QStringLiteral("Nothing imported: %1 is %2.")
                                           .arg(PathText(exportPath), QString::fromStdString(outcome.failure->systemText)));
        return;
      }
      messageBoxes_.ShowIoFailure(this, *outcome.failure);
      return;
    case Result::LogUnwritable:
      messageBoxes_.ShowIoFailure(this, *outcome.failure);
      return;
    case Result::Stopped:
      return;
  }

  loadSettings_.filesRead = {exportPath};
  // Its frames were heard by the stations the export names, not by this one.
  OpenLog(log, LogOwner::Station({}));
  loadSettings_.filesRead.clear();
  messageBoxes_.ShowNotice(this, QStringLiteral("%1 imported from %2 into %3, %4 dropped, %5%6.")
                                     .arg(Counted(outcome.framesWritten, "frame"), FileName(exportPath), FileName(log),
                                          Counted(contents.duplicates, "duplicate"), LinesNotRead(contents),
                                          Stations(contents)));
}

}  // namespace kvt::ui
