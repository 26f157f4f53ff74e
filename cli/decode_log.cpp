#include "cli/decode_log.h"

#include <cstdio>

#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/json_line.h"
#include "cli/summary_line.h"
#include "decoder/decoding_state.h"
#include "decoder/load_log.h"

namespace kvt::cli {

void PrintError(const std::string& what, const std::string& text) {
  std::fflush(stdout);  // keep the order of the two streams on a terminal
  std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(kProgramName.size()), kProgramName.data(),
               what.c_str(), text.c_str());
}

LogOutcome DecodeLog(const std::string& log, const RunSettings& settings, OutputStream& out) {
  DecodingState state;
  CliHost host(settings.writeReports, settings.comment, settings.decimalMark);
  const LoadSummary summary = LoadLog(state, log, host);

  if (summary.result == LoadResult::LogUnreadable) {
    const std::string systemText = host.Failures().empty() ? "cannot be read" : host.Failures().front().systemText;
    out.Write(settings.json ? ErrorJson(log, systemText) : UnreadableLine(log, systemText) + "\n");
  } else if (settings.json) {
    WriteLoadJson(out, log, summary, state);
  } else {
    out.Write(SummaryLine(log, summary, settings.writeReports) + "\n");
  }

  for (const IoFailure& failure : host.Failures()) PrintError(failure.path, failure.systemText);
  if (!host.Failures().empty() || summary.result == LoadResult::LogUnreadable) return LogOutcome::FileFailed;
  return summary.result == LoadResult::NoKissFile ? LogOutcome::NoKissFile : LogOutcome::Loaded;
}

int ExitStatusOf(LogOutcome outcome) {
  switch (outcome) {
    case LogOutcome::Loaded: return 0;
    case LogOutcome::NoKissFile: return 1;
    case LogOutcome::FileFailed: return 2;
  }
  return 2;
}

}  // namespace kvt::cli
