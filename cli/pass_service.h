#pragma once
// --live HOST:PORT --during-passes: a reception for each pass of the
// satellite over the station, from a margin before its rise to a margin
// after its set, each into a log of its own; waiting in between, for weeks.
//
// The clock is the system's; a test runs the sky faster through
// $ZEVORIN_KVT_TEST_CLOCK="START SCALE" (the Unix time the run starts at,
// and how many seconds of sky go by in each second).

#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/output_stream.h"

namespace kvt::cli {

// Runs until a stop signal (exit status 0); 2 when the place or the element
// sets cannot be read at the start.
int ReceiveDuringPasses(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out);

}  // namespace kvt::cli
