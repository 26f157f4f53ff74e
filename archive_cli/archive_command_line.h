#pragma once
// The command line of zevorin-kvt-archive:
//   zevorin-kvt-archive [--archive PATH] COMMAND [OPTIONS] [FILES]

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_store.h"

namespace kvt::archive_cli {

enum class Command { Add, Import, Passes, Export, Check, Stats, Push, Sync, Tle, Predict };
enum class ExportFormat { Json, Csv, Influx };

struct ArchiveCommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Command command = Command::Stats;
  std::string archive;                 // --archive PATH; empty: the default archive
  std::optional<std::string> station;  // add, import: --station NAME
  std::vector<std::string> files;      // add: logs, import: exports
  TimeRange range;                     // --from T, --to T
  bool withoutTime = false;            // export: --without-time
  int gapMinutes = 15;                 // passes: --gap MINUTES
  bool json = false;                   // passes, check, stats: --json
  std::vector<int> channels;           // export: --channel N (0-based here), in the order given
  std::optional<int> points;           // export: --points N
  ExportFormat format = ExportFormat::Json;
  std::optional<std::string> limits;  // check: --limits FILE
  std::optional<std::string> token;   // push, sync: --token T
  bool all = false;                   // push: --all
  std::optional<long> norad;          // sync: --norad N
  std::optional<std::string> url;     // sync: --url BASE
  std::optional<std::int64_t> sinceMs;  // sync: --since T
  std::optional<int> overlapDays;       // sync: --overlap DAYS
  std::optional<std::string> tle;       // predict: --tle FILE
  std::optional<std::string> position;  // predict: --position LAT,LON[,ALT_M]
  double hours = 24;                    // predict: --hours H
  double minElevationDeg = 0;           // predict: --min-elevation DEG
  std::string usageError;
};

// The arguments after the program name; options may come before or after the command.
ArchiveCommandLine ParseArchiveCommandLine(std::span<const char* const> arguments);

std::string ArchiveUsageText();

}  // namespace kvt::archive_cli
