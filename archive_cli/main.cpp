// zevorin-kvt-archive: the mission archive on the command line.

#include <csignal>
#include <cstdio>
#include <span>

#include <unistd.h>

#include "archive_cli/archive_command_line.h"
#include "archive_cli/commands.h"
#include "base/program.h"
#include "base/settings_comment.h"
#include "cli/locale_decimal_mark.h"
#include "cli/stop_signals.h"

using namespace kvt;
using namespace kvt::archive_cli;

// Everything after the program name is parsed. Help and version exit with 0, and a usage error
// exits with 2 and a hint to run --help.
int main(int argc, char** argv) {
  const ArchiveCommandLine line =
      ParseArchiveCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  switch (line.action) {
    case ArchiveCommandLine::Action::Help:
      std::fputs(ArchiveUsageText().c_str(), stdout);
      return 0;
    case ArchiveCommandLine::Action::Version:
      std::fputs(VersionLine(kArchiveProgramName).c_str(), stdout);
      return 0;
    case ArchiveCommandLine::Action::UsageError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kArchiveProgramName.data(),
                   line.usageError.c_str(), kArchiveProgramName.data());
      return 2;
    case ArchiveCommandLine::Action::Run:
      break;
  }
  // Stop signals are caught before any command starts, so long commands can see StopSignal and end
  // with 128 plus the signal's number.
  cli::CatchStopSignals();
  // A file size limit makes the write fail (and the transaction roll back)
  // rather than end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  // Predict with --tle needs no archive, so none is opened and the store is passed as null.
  if (line.command == Command::Predict && line.tle) {
    cli::OutputStream out(STDOUT_FILENO);
    return PredictPasses(line, nullptr, out);
  }
  // push writes what it pushed into the archive.
  const bool writes = line.command == Command::Add || line.command == Command::Import ||
                      line.command == Command::Push || line.command == Command::Sync ||
                      (line.command == Command::Tle && line.files.front() != "list");
  // An empty --archive means the default archive's path.
  const std::string path = line.archive.empty() ? DefaultArchivePath() : line.archive;
  OpenedArchive opened = ArchiveStore::Open(path, writes ? OpenMode::ReadWrite : OpenMode::ReadOnly);
  if (!opened.store) {
    PrintArchiveError(opened.error);
    return 2;
  }

  cli::OutputStream out(STDOUT_FILENO);
  CommandContext context{line, *opened.store, out, {}, {}};
  if (writes) {
    // Only writing commands get a station: --station, else the comment of the settings file, else
    // empty.
    context.station = line.station ? *line.station : ReadSettingsComment(std::string(kSettingsFileName)).value_or("");
  }
  context.decimalMark = cli::LocaleDecimalMark();
  switch (line.command) {
    case Command::Add: return AddLogs(context);
    case Command::Import: return ImportExports(context);
    case Command::Passes: return ListPasses(context);
    case Command::Export: return ExportRecords(context);
    case Command::Check: return CheckRecords(context);
    case Command::Stats: return ShowStats(context);
    case Command::Push: return PushToInflux(context);
    case Command::Sync: return SyncFromDb(context);
    case Command::Tle: return ElementSetCommand(context);
    case Command::Predict: return PredictPasses(line, &context.store, out);
  }
  // Reached only for a command value the switch does not list.
  return 2;
}
