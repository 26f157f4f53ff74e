// push and sync: the archive and the servers teams share through.

#include <cstdlib>

#include "archive_cli/commands.h"
#include "archive_net/db_sync.h"
#include "archive_net/influx_push.h"
#include "cli/stop_signals.h"
#include "share/credentials.h"

namespace kvt::archive_cli {
namespace {

// The stop callback handed to push and sync; it is true once a stop signal was caught.
bool Stopping() { return cli::StopSignal() != 0; }

struct GivenToken {
  std::optional<std::string> value;
  std::string source;  // "--token" or "$VARIABLE", for messages
};

// --token, else the variable (empty counts as not set).
GivenToken TokenOf(const ArchiveCommandLine& line, const char* variable) {
  // --token wins over the variable, and source names whichever was used.
  if (line.token) return {line.token, "--token"};
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] != '\0') return {std::string(value), "$" + std::string(variable)};
  // With neither given, both value and source are empty.
  return {};
}

// For example, Plural(1, "page", "pages") gives "1 page", and a count of 0 gives "0 pages".
std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// The first file argument is the target, and the token comes from --token or INFLUX_TOKEN.
int PushToInflux(CommandContext& context) {
  const GivenToken token = TokenOf(context.line, "INFLUX_TOKEN");
  const InfluxTargetParse target = ParseInfluxTarget(context.line.files.front(), token.value, token.source);
  if (!target.target) {
    PrintArchiveError(target.error);
    return Finish(context.out, 2);
  }
  InfluxWriter writer(*target.target);
  PushOptions options;
  options.all = context.line.all;
  options.stopRequested = Stopping;
  const PushResult result = PushRecords(context.store, writer, options);
  for (const std::string& refusal : result.refusals) PrintArchiveError("refused: " + refusal);
  // Only some refusals carry a text. With 12 refused lines and 5 texts, the line below reads "7
  // more lines refused".
  if (result.refusedLines > result.refusals.size()) {
    const std::uint64_t more = result.refusedLines - result.refusals.size();
    PrintArchiveError(std::to_string(more) + (more == 1 ? " more line" : " more lines") + " refused");
  }
  // A stop by signal exits with 128 plus the signal's number, for example 130 for SIGINT (2).
  if (result.outcome == PushResult::Outcome::Stopped) return Finish(context.out, 128 + cli::StopSignal());
  if (result.outcome != PushResult::Outcome::Pushed) {
    PrintArchiveError(result.message);
    return Finish(context.out, 2);
  }
  context.out.Write(result.message + "\n");
  return Finish(context.out, 0);
}

int SyncFromDb(CommandContext& context) {
  SyncOptions options;
  // --norad is read without a check, so the command line must carry it for sync.
  options.norad = *context.line.norad;
  const GivenToken token = TokenOf(context.line, "SATNOGS_DB_TOKEN");
  if (token.value) {
    // A token, when given, is checked before anything is fetched, and its source names it in the
    // message.
    if (const std::string problem = TokenProblem(*token.value, token.source); !problem.empty()) {
      PrintArchiveError(problem);
      return Finish(context.out, 2);
    }
  }
  options.token = token.value;
  if (context.line.url) options.base = *context.line.url;
  options.sinceMs = context.line.sinceMs;
  if (context.line.overlapDays) options.overlap = std::chrono::days(*context.line.overlapDays);
  options.stopRequested = Stopping;
  options.say = [](const std::string& text) { PrintArchiveError(text); };
  // The base is the default or --url. An address that normalises to nothing is refused before any
  // request.
  if (NormalisedBase(options.base).empty()) {
    PrintArchiveError("'--url' needs the database's address, such as https://db.satnogs.org, not '" +
                      UrlForMessages(options.base) + "'");
    return Finish(context.out, 2);
  }
  const SyncResult result = SyncFromDatabase(context.store, options);
  // The pages that came in are in, even when a later one failed or a signal came.
  context.out.Write(
      "synced " + Plural(result.frames, "frame", "frames") + " of " + std::to_string(options.norad) + " from " +
      NormalisedBase(UrlForMessages(options.base)) + " (" + Plural(result.pages, "page", "pages") +
      "): " + Plural(result.counts.newRecords, "new record", "new records") + ", " +
      Plural(result.counts.newReceptions, "new reception", "new receptions") + ", " +
      std::to_string(result.counts.known) + " known, " +
      Plural(result.counts.notTelemetry, "other frame", "other frames") +
      (result.unreadable > 0 ? ", " + Plural(result.unreadable, "item", "items") + " not read" : "") + "\n");
  // The exit status is decided only after the summary above is written, so a failure still reports
  // what came in.
  if (result.outcome == SyncResult::Outcome::Stopped) return Finish(context.out, 128 + cli::StopSignal());
  if (result.outcome != SyncResult::Outcome::Synced) {
    PrintArchiveError(result.message);
    return Finish(context.out, 2);
  }
  return Finish(context.out, 0);
}

}  // namespace kvt::archive_cli
