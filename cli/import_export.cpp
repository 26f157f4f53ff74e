/*
 * Writes a new log from a frame export and reports the outcome. ImportExport passes the merge
 * window and a stop-signal check to ImportFrameExport. It then turns each result into a Told,
 * printing a message on standard error for some results. Tell writes a Told as a text line from
 * ImportLine or as a JSON object from ImportJson, and returns true only when the Told carries no
 * error.
 */
#include "cli/import_export.h"

#include <optional>

#include "cli/decode_log.h"
#include "cli/json_text.h"
#include "cli/stop_signals.h"
#include "import/frame_export.h"
#include "import/imported_log.h"

namespace kvt::cli {
namespace {

// Used twice: on standard error after the log's path, and as the error text with the log path in
// front.
constexpr std::string_view kLogExists = "exists already; an import never replaces a file";
constexpr std::string_view kNoFrameLine = "no line holds a frame";
constexpr std::string_view kNoFrameItem = "no item holds a frame";
constexpr std::string_view kStopped = "stopped by a signal; nothing written";

// "1 frame", "2 frames".
std::string Counted(std::uint64_t count, std::string_view noun) {
  // Adds "s" unless the count is exactly 1: Counted(0, "line") gives "0 lines", and Counted(1,
  // "frame") gives "1 frame".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "2 lines not read (line 4: <problem>; line 9: <problem>)", with "; ..."
// when more were not read than are named; "items" for the API's JSON.
std::string LinesNotRead(const FrameExport& contents) {
  const char* const unit = contents.items ? "item" : "line";
  std::string text = Counted(contents.badLines, unit) + " not read";
  if (contents.firstBadLines.empty()) return text;
  text += " (";
  for (const BadLine& bad : contents.firstBadLines) {
    // Compares addresses with the first entry, so only the entries after it get a separator.
    if (&bad != &contents.firstBadLines.front()) text += "; ";
    text += std::string(unit) + " " + std::to_string(bad.number) + ": " + std::string(LineProblemText(bad.problem));
  }
  if (contents.badLines > contents.firstBadLines.size()) text += "; ...";
  return text + ")";
}

// ", heard by 3 stations" where the export names the observers.
std::string Stations(const FrameExport& contents) {
  if (contents.stations == 0) return "";
  // Above kMaxStationsCounted the exact number is not given, only "more than" the cap.
  if (contents.stations > kMaxStationsCounted) return ", heard by more than " + Counted(kMaxStationsCounted, "station");
  return ", heard by " + Counted(contents.stations, "station");
}

// What became of the import, for the line or the JSON object.
struct Told {
  const FrameExport* contents = nullptr;  // when the export was read
  std::optional<std::string> error;       // why LOG was not written
  // In an error outcome this count still appears, as frames read rather than written.
  std::uint64_t written = 0;              // frames kept (written to LOG unless `error`)
};

// "frames.csv: 12 frames imported into pass.kss, 3 duplicates dropped, 0 lines not read", or
// "frames.csv: not imported: <error>", then what the export held if it was read.
std::string ImportLine(const std::string& exportPath, const std::string& log, const Told& outcome) {
  const FrameExport* contents = outcome.contents;
  // On success `contents` is dereferenced, so a success outcome must carry the export.
  if (!outcome.error) {
    return exportPath + ": " + Counted(outcome.written, "frame") + " imported into " + log + ", " +
           Counted(contents->duplicates, "duplicate") + " dropped, " + LinesNotRead(*contents) + Stations(*contents);
  }
  std::string line = exportPath + ": not imported: " + *outcome.error;
  // Without the export, as when it cannot be read, only the error is shown.
  if (contents) {
    line += "; " + Counted(outcome.written, "frame") + " read, " + Counted(contents->duplicates, "duplicate") + " dropped, " + LinesNotRead(*contents);
  }
  return line;
}

std::string ImportJson(const std::string& exportPath, const std::string& log, const Told& outcome) {
  std::string json = "{\"import\": " + JsonString(exportPath, TextBytes::Utf8) +
                     ", \"log\": " + JsonString(log, TextBytes::Utf8) + ", \"result\": ";
  json += outcome.error ? "\"error\", \"error\": " + JsonString(*outcome.error, TextBytes::Utf8) : "\"ok\"";
  if (const FrameExport* contents = outcome.contents) {
    const std::string unit = contents->items ? "item" : "line";
    // On any error frames_written is 0, while frames_read keeps the count. For example, LogExists
    // with 12 frames gives frames_written 0 and frames_read 12.
    json += ", \"frames_written\": " + std::to_string(outcome.error ? 0 : outcome.written);
    json += ", \"frames_read\": " + std::to_string(outcome.written);
    json += ", \"duplicates_dropped\": " + std::to_string(contents->duplicates);
    // Key names follow the unit: "lines_not_read" or "items_not_read".
    json += ", \"" + unit + "s_not_read\": " + std::to_string(contents->badLines);
    json += ", \"first_" + unit + "s_not_read\": [";
    for (const BadLine& bad : contents->firstBadLines) {
      if (&bad != &contents->firstBadLines.front()) json += ", ";
      json += "{\"" + unit + "\": " + std::to_string(bad.number) +
              ", \"problem\": " + JsonString(LineProblemText(bad.problem), TextBytes::Utf8) + "}";
    }
    json += "], \"stations\": " + std::to_string(contents->stations);
  }
  return json + "}\n";
}

bool Tell(const std::string& exportPath, const std::string& log, bool json, OutputStream& out,
          const Told& outcome) {
  // Only the text line needs a newline added here, because ImportJson already ends its object with
  // one.
  out.Write(json ? ImportJson(exportPath, log, outcome) : ImportLine(exportPath, log, outcome) + "\n");
  return !outcome.error;
}

}  // namespace

bool ImportExport(const std::string& exportPath, const std::string& log, const ImportOptions& options,
                  OutputStream& out) {
  ImportSettings settings;
  settings.mergeWindowMs = options.mergeWindowMs;
  // Lets the import poll for a stop signal while it runs.
  settings.stopRequested = [] { return StopSignal() != 0; };
  const kvt::ImportOutcome outcome = ImportFrameExport(exportPath, log, settings);
  // Null unless the export was read, and in that case the counts are left out of the line and the
  // JSON.
  const FrameExport* contents = outcome.exportRead ? &outcome.contents : nullptr;
  using Result = kvt::ImportOutcome::Result;
  switch (outcome.result) {
    case Result::Written:
      return Tell(exportPath, log, options.json, out, {contents, std::nullopt, outcome.framesWritten});
    case Result::LogExists:
      PrintError(log, std::string(kLogExists));
      // The standard error message names the log; the reported error repeats kLogExists with the
      // log path in front.
      return Tell(exportPath, log, options.json, out, {contents, log + " " + std::string(kLogExists), outcome.framesWritten});
    case Result::ExportUnreadable:
      PrintError(exportPath, outcome.failure->systemText);
      // Passes no contents, and `written` stays 0.
      return Tell(exportPath, log, options.json, out, {nullptr, exportPath + " not read: " + outcome.failure->systemText});
    case Result::NoFrame: {
      // The wording follows whether the export holds items or lines.
      const std::string noFrame(outcome.contents.items ? kNoFrameItem : kNoFrameLine);
      PrintError(exportPath, noFrame + "; " + log + " not written");
      return Tell(exportPath, log, options.json, out, {contents, noFrame});
    }
    case Result::LogUnwritable:
      PrintError(log, outcome.failure->systemText);
      return Tell(exportPath, log, options.json, out, {contents, log + " not written: " + outcome.failure->systemText, outcome.framesWritten});
    case Result::Stopped:
      // Prints nothing on standard error; only the line or JSON object tells of the stop.
      return Tell(exportPath, log, options.json, out, {contents, std::string(kStopped)});
  }
  // Reached only for a result value that no case above handles.
  return false;
}

}  // namespace kvt::cli
