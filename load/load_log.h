#pragma once
// The load over one log file, read to its end.

#include <string>

#include "decoder/log_framer.h"
#include "load/load_host.h"
#include "load/load_summary.h"
#include "load/log_file.h"

namespace kvt {

// Loads the log at `path`: writes the reports when the host's switch is on,
// hands every telemetry record to the host and tells it as it goes. A log
// that cannot be opened changes nothing, report files included. While a
// FIFO's writer is silent the host is asked whether to yield, as between
// frames, so that a stop request is heard.
LoadSummary LoadLog(LogFramer& framer, const std::string& path, LoadHost& host,
                    LogKind kind = LogKind::FileOrFifo);

}  // namespace kvt
