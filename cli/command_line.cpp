#include "cli/command_line.h"

#include "base/program.h"

namespace kvt::cli {
namespace {

constexpr std::string_view kCommentOption = "--comment";
constexpr std::string_view kImportOption = "--import";

CommandLine UsageError(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.usageError = std::move(message);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      line.logs.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (arg == "--no-reports") {
      line.writeReports = false;
    } else if (arg == "--json") {
      line.json = true;
    } else if (arg == kCommentOption) {
      if (i + 1 == arguments.size()) return UsageError("option '--comment' needs a text");
      line.comment = arguments[++i];
    } else if (arg.starts_with(std::string(kCommentOption) + "=")) {
      line.comment = std::string(arg.substr(kCommentOption.size() + 1));
    } else if (arg == kImportOption || arg.starts_with(std::string(kImportOption) + "=")) {
      if (line.importExport) return UsageError("option '--import' given twice");
      if (arg == kImportOption && i + 1 == arguments.size()) return UsageError("option '--import' needs an export");
      line.importExport =
          arg == kImportOption ? std::string(arguments[++i]) : std::string(arg.substr(kImportOption.size() + 1));
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (line.logs.empty()) return UsageError("no log file given");
  if (line.importExport && line.logs.size() != 1) return UsageError("option '--import' takes exactly one LOG");
  return line;
}

std::string UsageText() {
  return "Usage: zevorin-kvt-decode [--no-reports] [--comment TEXT] [--json] LOG...\n"
         "  or:  zevorin-kvt-decode --import EXPORT [--no-reports] [--comment TEXT] [--json] LOG\n"
         "Decodes the ZEVORIN boot loader's telemetry frames in KISS logs, one log\n"
         "after the other, and prints one summary line per log. Beside each LOG it\n"
         "writes a text report (.tlm) and a CSV table (.csv), named after the log's\n"
         "file name up to its first \".\".\n"
         "\n"
         "  --no-reports    write no report files\n"
         "  --comment TEXT  the text of the CSV table's \"Call\" column; without it,\n"
         "                  the first line of varkvt.ini in the current directory\n"
         "  --json          print one JSON object per log instead (JSON Lines)\n"
         "  --import EXPORT  write LOG, which must not exist yet, from a frame\n"
         "                   export of a telemetry database, then decode it\n"
         "  --help          print this help and exit\n"
         "  --version       print the version and exit\n"
         "\n"
         "Numbers in the reports use the decimal mark of the locale (LC_ALL,\n"
         "LC_NUMERIC, LANG).\n"
         "\n"
         "Report files are never written through a symbolic link, and are locked\n"
         "while a log is decoded: a second decoder writing the same reports at the\n"
         "same time writes none. SIGINT, SIGTERM and SIGHUP stop the decoder at the\n"
         "next frame; the report files then hold every frame decoded so far.\n"
         "\n"
         "An export has one frame a line: the reception time in UTC\n"
         "(\"YYYY-MM-DD HH:MM:SS\" or \"YYYY-MM-DDTHH:MM:SS[.fff]Z\"), '|' or ',', then\n"
         "the AX.25 frame in hexadecimal, without its check sequence (at most 510\n"
         "bytes). Lines may end with CR LF or LF; a header line, blank lines and\n"
         "quoted fields are fine. LOG gets each frame once, in order of time: its\n"
         "timestamp frame and its data frame, as our station writes them. A line\n"
         "that cannot be read is skipped; the first line printed counts them and\n"
         "names the first few. LOG is never replaced, and appears only once whole.\n"
         "\n"
         "Exit status: 0 when every log was loaded; 1 when a log is no KISS log\n"
         "(\"no kiss file\": a frame longer than 512 bytes); 2 on a usage error or\n"
         "when a file could not be read or written (report files that were refused\n"
         "included), and when --import wrote no LOG (LOG exists, or the export\n"
         "cannot be read or holds no frame line); 128 + the signal's number when a\n"
         "signal stopped it. Every log is processed either way, until a signal comes.\n";
}

std::string VersionText() {
  return std::string(kDecoderProgramName) + " (" + std::string(kProgramTitle) + ") " + std::string(kVersion) + "\n";
}

}  // namespace kvt::cli
