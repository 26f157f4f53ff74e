#pragma once
// The command line of zevorin-kvt-decode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::cli {

struct CommandLine {
  enum class Action { Decode, Help, Version, UsageError, AudioList };
  Action action = Action::Decode;
  bool writeReports = true;
  std::optional<std::string> comment;  // --comment TEXT; else the settings file's
  bool json = false;
  std::optional<std::string> importExport;  // --import EXPORT: the one log is written from it first
  std::int64_t mergeWindowMs = 2000;        // --merge-window SECONDS, in milliseconds
  std::optional<std::string> archive;       // --archive[=PATH]: records into the archive; "" the default one

  // --live HOST:PORT: frames from a modem's KISS port instead of logs.
  struct Live {
    std::string host;
    std::string port;
    std::string record;          // --record LOG; empty: nothing recorded
    std::optional<int> kissPort;  // --kiss-port N: only this KISS port's frames
    // --share URL --norad N --callsign C --position LAT,LON
    std::optional<std::string> shareUrl;
    std::optional<long> norad;
    std::optional<std::string> callsign;
    std::optional<std::string> position;
    // --influx URL: each telemetry frame also to InfluxDB (token: $INFLUX_TOKEN)
    std::optional<std::string> influxUrl;
    // --during-passes --record-dir DIR [--tle FILE] [--min-elevation DEG] [--margin SECONDS]:
    // connected only from a margin before each pass's rise to a margin after its set.
    struct DuringPasses {
      std::string recordDir;
      std::optional<std::string> tle;  // else the archive's element sets
      double minElevationDeg = 0;
      double marginS = 60;
    };
    std::optional<DuringPasses> duringPasses;
    // --audio SOURCE [--baud N] [--start T]: Dire Wolf run by us on a sound card or a recording
    std::optional<std::string> audio;
    int baud = 1200;
    std::optional<std::int64_t> startMs;
  };
  std::optional<Live> live;
  std::vector<std::string> logs;       // in the order given
  std::string usageError;              // UsageError: what was wrong
};

// The arguments after the program name. Options may come before or after
// the logs; "--" ends the options.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string UsageText();

}  // namespace kvt::cli
