#include "cli/import_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "cli/decode_log.h"
#include "cli/json_text.h"
#include "import/frame_export.h"
#include "import/imported_log.h"

namespace kvt::cli {
namespace {

constexpr std::string_view kLogExists = "exists already; an import never replaces a file";
constexpr std::string_view kNoFrameLine = "no line holds a frame";

// "1 frame", "2 frames".
std::string Counted(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "2 lines not read (line 4: <problem>; line 9: <problem>)", with "; ..."
// when more were not read than are named.
std::string LinesNotRead(const FrameExport& contents) {
  std::string text = Counted(contents.badLines, "line") + " not read";
  if (contents.firstBadLines.empty()) return text;
  text += " (";
  for (const BadLine& bad : contents.firstBadLines) {
    if (&bad != &contents.firstBadLines.front()) text += "; ";
    text += "line " + std::to_string(bad.number) + ": " + std::string(LineProblemText(bad.problem));
  }
  if (contents.badLines > contents.firstBadLines.size()) text += "; ...";
  return text + ")";
}

// What became of the import, for the line or the JSON object.
struct ImportOutcome {
  const FrameExport* contents = nullptr;  // when the export was read
  std::optional<std::string> error;       // why LOG was not written
};

// "frames.csv: 12 frames imported into pass.kss, 3 duplicates dropped, 0 lines not read", or
// "frames.csv: not imported: <error>", then what the export held if it was read.
std::string ImportLine(const std::string& exportPath, const std::string& log, const ImportOutcome& outcome) {
  const FrameExport* contents = outcome.contents;
  if (!outcome.error) {
    return exportPath + ": " + Counted(contents->frames.size(), "frame") + " imported into " + log + ", " +
           Counted(contents->duplicates, "duplicate") + " dropped, " + LinesNotRead(*contents);
  }
  std::string line = exportPath + ": not imported: " + *outcome.error;
  if (contents) {
    line += "; " + Counted(contents->frames.size(), "frame") + " read, " + Counted(contents->duplicates, "duplicate") +
            " dropped, " + LinesNotRead(*contents);
  }
  return line;
}

std::string ImportJson(const std::string& exportPath, const std::string& log, const ImportOutcome& outcome) {
  std::string json = "{\"import\": " + JsonString(exportPath, TextBytes::Utf8) +
                     ", \"log\": " + JsonString(log, TextBytes::Utf8) + ", \"result\": ";
  json += outcome.error ? "\"error\", \"error\": " + JsonString(*outcome.error, TextBytes::Utf8) : "\"ok\"";
  if (const FrameExport* contents = outcome.contents) {
    json += ", \"frames_written\": " + std::to_string(outcome.error ? 0 : contents->frames.size());
    json += ", \"frames_read\": " + std::to_string(contents->frames.size());
    json += ", \"duplicates_dropped\": " + std::to_string(contents->duplicates);
    json += ", \"lines_not_read\": " + std::to_string(contents->badLines);
    json += ", \"first_lines_not_read\": [";
    for (const BadLine& bad : contents->firstBadLines) {
      if (&bad != &contents->firstBadLines.front()) json += ", ";
      json += "{\"line\": " + std::to_string(bad.number) +
              ", \"problem\": " + JsonString(LineProblemText(bad.problem), TextBytes::Utf8) + "}";
    }
    json += "]";
  }
  return json + "}\n";
}

bool Tell(const std::string& exportPath, const std::string& log, bool json, OutputStream& out,
          const ImportOutcome& outcome) {
  out.Write(json ? ImportJson(exportPath, log, outcome) : ImportLine(exportPath, log, outcome) + "\n");
  return !outcome.error;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool ImportExport(const std::string& exportPath, const std::string& log, bool json, OutputStream& out) {
  // Asked first so that a long export is not read for nothing; writing the
  // log checks again, and that check is the one that counts.
  if (Exists(log)) {
    PrintError(log, std::string(kLogExists));
    return Tell(exportPath, log, json, out, {nullptr, log + " " + std::string(kLogExists)});
  }

  const FrameExportFile file = ReadFrameExportFile(exportPath);
  if (file.failure) {
    PrintError(exportPath, file.failure->systemText);
    return Tell(exportPath, log, json, out, {nullptr, exportPath + " not read: " + file.failure->systemText});
  }
  const FrameExport& contents = file.contents;
  if (contents.frames.empty()) {
    PrintError(exportPath, std::string(kNoFrameLine) + "; " + log + " not written");
    return Tell(exportPath, log, json, out, {&contents, std::string(kNoFrameLine)});
  }

  if (const auto failure = WriteNewFile(log, ImportedLogBytes(contents.frames))) {
    const bool exists = failure->errorNumber == EEXIST;
    const std::string text = exists ? std::string(kLogExists) : failure->systemText;
    PrintError(log, text);
    return Tell(exportPath, log, json, out, {&contents, log + (exists ? " " : " not written: ") + text});
  }
  return Tell(exportPath, log, json, out, {&contents, std::nullopt});
}

}  // namespace kvt::cli
