/*
 * Reads the export file whole into memory, piece by piece, and gives up when a stop signal
 * arrives. It parses the text as the API's JSON when it looks like that, and otherwise as frame
 * lines. An open or read failure is returned instead of contents.
 */
#include "archive_cli/export_file.h"

#include "cli/stop_signals.h"
#include "import/api_export.h"
#include "import/export_source.h"

namespace kvt::archive_cli {

ExportFile ReadExportFile(const std::string& path) {
  ExportFile file;
  ExportSource source;
  if ((file.failure = source.Open(path, [] { return cli::StopSignal() != 0; }))) return file;
  std::string text;
  for (std::span<const std::uint8_t> piece; !(piece = source.Read()).empty();) {
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  }
  if ((file.failure = source.Failure())) return file;
  file.contents = LooksLikeApiJson(text).value_or(false) ? ReadApiExport(text) : ReadFrameExport(text);
  return file;
}

}  // namespace kvt::archive_cli
