#pragma once
// --live HOST:PORT: frames from a modem, decoded as they come, recorded into
// a log with --record, shared with --share, until a stop signal.

#include <functional>

#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/output_stream.h"

namespace kvt::cli {

// Runs the reception; the exit status: 0 when a stop signal ended it (or
// `over` said so), 2 when the log or the sharing queue could not be used or
// the log not written.
int ReceiveLive(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out,
                const std::function<bool()>& over = {});

}  // namespace kvt::cli
