#pragma once
// --influx URL on --live: the records received, pushed to InfluxDB as they
// come (the reception engine runs the pusher as a sink, see station/influx_sink.h).

#include <memory>
#include <string>

#include "archive_net/influx_live_pusher.h"
#include "cli/command_line.h"
#include "cli/decode_log.h"

namespace kvt::cli {

// The pusher the options ask for (none without --influx), or an error message.
// The token comes from $INFLUX_TOKEN; the station tag is the comment, as the
// archive keeps a station name (base/station_name.h).
std::unique_ptr<InfluxLivePusher> StartInfluxPush(const CommandLine::Live& live, const RunSettings& settings,
                                                  std::string& error);

}  // namespace kvt::cli
