#pragma once
// The commands of zevorin-kvt-archive, each on an open archive. Each returns
// the exit status (0 well, 1 a log is no KISS log, 2 a failure, 3 a red limit).

#include <string>

#include "archive/archive_store.h"
#include "orbit/element_set.h"
#include "orbit/place.h"
#include "archive_cli/archive_command_line.h"
#include "cli/output_stream.h"

namespace kvt::archive_cli {

struct CommandContext {
  const ArchiveCommandLine& line;
  ArchiveStore& store;
  cli::OutputStream& out;
  std::string station;      // add, import: --station, else the comment
  std::string decimalMark;  // of the user's locale, for CSV
};

int AddLogs(CommandContext& context);
int ImportExports(CommandContext& context);
int ExportRecords(CommandContext& context);
int ListPasses(CommandContext& context);
int CheckRecords(CommandContext& context);
int ShowStats(CommandContext& context);
int PushToInflux(CommandContext& context);
int SyncFromDb(CommandContext& context);
// tle add FILE..., tle list
int ElementSetCommand(CommandContext& context);
// With --tle FILE the archive is not needed: `store` may be null then.
int PredictPasses(const ArchiveCommandLine& line, ArchiveStore* store, cli::OutputStream& out);

// The element sets of one satellite: of --tle FILE or the archive, --norad N
// or the only satellite there is; nothing and `error` otherwise.
std::optional<std::vector<orbit::ElementSet>> ElementSetsOf(const ArchiveCommandLine& line, ArchiveStore* store,
                                                           std::string& error);
// The station's place: --position, else the window's (its sharing
// settings' position). None with `error` when --position cannot be read;
// none with `error` empty when neither is given.
std::optional<orbit::Place> StationPlaceOf(const ArchiveCommandLine& line, std::string& error);
// Degrees to a tenth, with a point whatever the locale.
std::string Degrees(double value);

// "zevorin-kvt-archive: <text>" on standard error.
void PrintArchiveError(const std::string& text);

// Every exit of a command: standard output flushed and checked.
int Finish(cli::OutputStream& out, int status);

}  // namespace kvt::archive_cli
