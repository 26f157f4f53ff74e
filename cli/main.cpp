// zevorin-kvt-decode: the loading pass of the window, for logs named on the
// command line, without a window.

#include <algorithm>
#include <cstdio>
#include <span>

#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/locale_decimal_mark.h"
#include "cli/output_stream.h"
#include "cli/settings_comment.h"

using namespace kvt::cli;

int main(int argc, char** argv) {
  const CommandLine line =
      ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  switch (line.action) {
    case CommandLine::Action::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Action::UsageError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName.data(),
                   line.usageError.c_str(), kProgramName.data());
      return 2;
    case CommandLine::Action::Decode:
      break;
  }

  RunSettings settings;
  settings.writeReports = line.writeReports;
  settings.json = line.json;
  settings.comment = line.comment ? *line.comment : FirstLineOf(std::string(kSettingsFileName));
  // The process locale stays "C"; only the decimal mark is taken from the user's.
  settings.decimalMark = LocaleDecimalMark();

  OutputStream out(stdout);
  int status = 0;
  for (const std::string& log : line.logs) status = std::max(status, ExitStatusOf(DecodeLog(log, settings, out)));
  if (const auto failure = out.Finish()) {
    PrintError(failure->path, failure->systemText);
    status = ExitStatusOf(LogOutcome::FileFailed);
  }
  return status;
}
