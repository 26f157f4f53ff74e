#pragma once
// --import EXPORT LOG: writes LOG, a new log in our own format, from a frame
// export of a telemetry database ("time|hex" lines), before LOG is decoded
// as any log.

#include <string>

#include "cli/output_stream.h"

namespace kvt::cli {

// Tells the user what the import did: one line, or with `json` one JSON
// object, on `out`; failures on standard error too. True when LOG was
// written; false when LOG exists already (nothing is ever replaced), the
// export cannot be read or holds no frame line, or LOG cannot be written.
bool ImportExport(const std::string& exportPath, const std::string& log, bool json, OutputStream& out);

}  // namespace kvt::cli
