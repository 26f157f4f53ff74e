// File → "Import Frames…": a telemetry database's frame export becomes a log
// of our own beside it (the export's name up to its first dot, ".kss"),
// which is then loaded. An import never replaces a file: where that name is
// taken, the user chooses another one. What the import did is told in a box.

#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <string>

#include "import/frame_export.h"
#include "import/imported_log.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/user_config.h"

namespace kvt::ui {
namespace {

constexpr char kExportFilter[] = "Frame Exports (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*";

// "1 frame", "2 frames".
QString Counted(std::uint64_t count, const char* noun) {
  return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

QString FileName(const std::string& path) { return QFileInfo(PathText(path)).fileName(); }

// "2 lines not read (line 4: <problem>; line 9: <problem>)", "; …" where more were not read than are named.
QString LinesNotRead(const kvt::FrameExport& contents) {
  QString text = Counted(contents.badLines, "line") + QStringLiteral(" not read");
  if (contents.firstBadLines.empty()) return text;
  QStringList named;
  for (const kvt::BadLine& bad : contents.firstBadLines) {
    const std::string_view problem = kvt::LineProblemText(bad.problem);
    named << QStringLiteral("line %1: %2").arg(bad.number).arg(QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size())));
  }
  if (contents.badLines > contents.firstBadLines.size()) named << QStringLiteral("\u2026");
  return text + QStringLiteral(" (") + named.join(QStringLiteral("; ")) + QStringLiteral(")");
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The log an export proposes: beside it, its name up to the first dot, ".kss".
std::string ProposedLog(const std::string& exportPath) {
  const std::size_t slash = exportPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = exportPath.find('.', nameStart);
  return exportPath.substr(0, dot == std::string::npos ? exportPath.size() : dot) + ".kss";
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

  std::string log = ProposedLog(exportPath);
  if (Exists(log)) {
    const QString other = fileDialog_.ChooseLogToWrite(
        this, QStringLiteral("Import Frames: %1 exists, choose another name").arg(FileName(log)), PathText(log));
    if (other.isEmpty()) return;
    log = LocalPath(other);
  }

  std::optional<kvt::FrameExportFile> file;
  std::optional<kvt::IoFailure> failure;
  {
    const BusyPointer busy;
    file = kvt::ReadFrameExportFile(exportPath);
    if (!file->failure && !file->contents.frames.empty()) {
      failure = kvt::WriteNewFile(log, kvt::ImportedLogBytes(file->contents.frames));
    }
  }
  if (file->failure) {
    messageBoxes_.ShowIoFailure(this, *file->failure);
    return;
  }
  const kvt::FrameExport& contents = file->contents;
  if (contents.frames.empty()) {
    messageBoxes_.ShowNotice(this, QStringLiteral("Nothing imported: no line of %1 holds a frame (%2).")
                                       .arg(FileName(exportPath), LinesNotRead(contents)));
    return;
  }
  if (failure && failure->errorNumber == EEXIST) {
    messageBoxes_.ShowNotice(this, QStringLiteral("Nothing imported: %1 exists already, and an import never replaces a file.")
                                       .arg(PathText(log)));
    return;
  }
  if (failure) {
    messageBoxes_.ShowIoFailure(this, *failure);
    return;
  }

  OpenLog(log);
  messageBoxes_.ShowNotice(this, QStringLiteral("%1 imported from %2 into %3, %4 dropped, %5.")
                                     .arg(Counted(contents.frames.size(), "frame"), FileName(exportPath), FileName(log),
                                          Counted(contents.duplicates, "duplicate"), LinesNotRead(contents)));
}

}  // namespace kvt::ui
