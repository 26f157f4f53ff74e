#pragma once
// --import EXPORT LOG: writes LOG, a new log in our own format, from a frame
// export of a telemetry database ("time|hex" lines), before LOG is decoded
// as any log.

#include <string>

#include "cli/output_stream.h"
#include "import/reception_merge.h"

namespace kvt::cli {

// Tells the user what the import did: one line, or with `json` one JSON
// object, on `out`; failures on standard error too. True when LOG was
// written; false when LOG exists already (nothing is ever replaced), the
// export cannot be read or holds no frame line, LOG cannot be written, or a
// stop signal came (nothing is left behind then).
struct ImportOptions {
  bool json = false;
  std::int64_t mergeWindowMs = kDefaultMergeWindowMs;  // --merge-window
};

bool ImportExport(const std::string& exportPath, const std::string& log, const ImportOptions& options,
                  OutputStream& out);

}  // namespace kvt::cli
