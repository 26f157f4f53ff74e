#pragma once
// An export file as the import reads it (lines, or the API's JSON), whole.

#include <optional>
#include <string>

#include "base/io_failure.h"
#include "import/frame_export.h"

namespace kvt::archive_cli {

struct ExportFile {
  FrameExport contents;  // its frames sorted and merged
  std::optional<IoFailure> failure;
};

ExportFile ReadExportFile(const std::string& path);

}  // namespace kvt::archive_cli
