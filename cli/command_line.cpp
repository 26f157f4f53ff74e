/*
 * Turns the program's arguments into a CommandLine in two passes. The first walks the arguments
 * once: it stores each value option as text in a local optional through the ValueOption table,
 * handles flags, --archive, --comment and --import on the spot, and returns at once for --help,
 * --audio-list and --version. The second checks which options go together, parses numbers, times
 * and the modem address, and fills either the Live settings for --live and --audio or the log
 * mode's import and merge window. Every error becomes a CommandLine whose action is UsageError,
 * with its message.
 */
#include "cli/command_line.h"

#include "base/program.h"
#include "base/utc_time.h"
#include "base/whole_number.h"
#include "live/host_port.h"

namespace kvt::cli {
namespace {

constexpr std::string_view kCommentOption = "--comment";
constexpr std::string_view kImportOption = "--import";
// The largest merge window, also the upper bound handed to SecondsAsMilliseconds for
// --merge-window.
constexpr long kMaxMergeWindowSeconds = 3600;

// Options that take a value, as "--name VALUE" or "--name=VALUE": the value, or
// nothing when `arg` is not this option. A missing value is a usage error.
struct ValueOption {
  std::string_view name;
  // Points at one of ParseCommandLine's local optionals, so a table of these is only valid inside
  // that call.
  std::optional<std::string>* value;
};

// "2", "1.5", "0.25": seconds, at most three decimals, up to `maxSeconds`, in milliseconds.
std::optional<std::int64_t> SecondsAsMilliseconds(std::string_view text, long maxSeconds) {
  // Without a dot, find gives npos and substr takes the whole text, so "2" is parsed as a whole
  // number only.
  const auto dot = text.find('.');
  // WholeNumber bounds the whole part to 0..maxSeconds, so a sign or a too large number fails
  // before the fraction is read.
  const auto whole = WholeNumber(text.substr(0, dot), 0, maxSeconds);
  if (!whole) return std::nullopt;
  std::int64_t ms = *whole * 1000;
  if (dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    // The fraction must have one to three digits: "1." and "1.2345" are refused.
    if (fraction.empty() || fraction.size() > 3) return std::nullopt;
    // Each digit is worth a tenth of the one before, starting at 100 ms: "1.5" gives 1000 + 5*100
    // = 1500, "0.25" gives 200 + 50 = 250.
    std::int64_t scale = 100;
    for (const char ch : fraction) {
      if (ch < '0' || ch > '9') return std::nullopt;
      ms += (ch - '0') * scale;
      scale /= 10;
    }
    // The whole part alone may equal the bound, so the fraction is checked against it again: with
    // 3600, "3600.5" gives 3600500 > 3600000 and is refused.
    if (ms > maxSeconds * 1000) return std::nullopt;
  }
  return ms;
}

// Carries only the action and message; every other field keeps its default, so callers read
// nothing else from it.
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
  // Values are gathered as text first and checked after the loop, so the order of options on the
  // command line never changes the result.
  std::optional<std::string> live, record, kissPort, shareUrl, norad, callsign, position, influx, mergeWindow;
  std::optional<std::string> recordDir, tle, minElevation, margin;
  bool duringPasses = false;
  std::optional<std::string> audio, baud, start;
  const ValueOption valueOptions[] = {{"--live", &live},         {"--record", &record},   {"--kiss-port", &kissPort},
                                      {"--share", &shareUrl},    {"--norad", &norad},     {"--callsign", &callsign},
                                      {"--position", &position}, {"--influx", &influx},   {"--merge-window", &mergeWindow},
                                      {"--record-dir", &recordDir}, {"--tle", &tle},   {"--min-elevation", &minElevation},
                                      {"--margin", &margin},     {"--audio", &audio},     {"--baud", &baud},
                                      {"--start", &start}};
  // A value option given twice keeps its last value, as does --comment; only --import refuses a
  // second one.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    const ValueOption* valueOption = nullptr;
    for (const ValueOption& option : valueOptions) {
      // An option matches only as itself or followed by '=', so "--record-dir=x" does not match
      // "--record": after "--record" comes "-dir=x".
      if (arg == option.name || (arg.starts_with(option.name) && arg.substr(option.name.size()).starts_with("="))) {
        valueOption = &option;
      }
    }
    // After "--" even a value option's name is a log; a detached value is taken as it stands, so
    // "--live --json" sets --live to "--json".
    if (!optionsEnded && valueOption != nullptr) {
      if (arg == valueOption->name) {
        // The option as the last argument has no value to take.
        if (i + 1 == arguments.size()) return UsageError("option '" + std::string(arg) + "' needs a value");
        *valueOption->value = arguments[++i];
      } else {
        *valueOption->value = std::string(arg.substr(valueOption->name.size() + 1));
      }
    } else if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      // A lone "-" and every word not starting with '-' are logs, as is everything after "--".
      line.logs.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // These three return at once: arguments after them are not looked at, while an error in
      // those before would already have returned.
      line.action = CommandLine::Action::Help;
      return line;
    } else if (arg == "--audio-list") {
      line.action = CommandLine::Action::AudioList;
      return line;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (arg == "--no-reports") {
      line.writeReports = false;
    } else if (arg == "--json") {
      line.json = true;
    } else if (arg == "--during-passes") {
      duringPasses = true;
    } else if (arg == "--archive" || arg.starts_with("--archive=")) {
      // The path only with "=": a word after it is a log.
      line.archive = arg == "--archive" ? std::string() : std::string(arg.substr(std::string_view("--archive=").size()));
      // The bare form leaves the path empty, while "--archive=" with nothing after it is refused.
      if (arg != "--archive" && line.archive->empty()) return UsageError("'--archive=' needs a path");
    } else if (arg == kCommentOption) {
      if (i + 1 == arguments.size()) return UsageError("option '--comment' needs a text");
      line.comment = arguments[++i];
    } else if (arg.starts_with(std::string(kCommentOption) + "=")) {
      line.comment = std::string(arg.substr(kCommentOption.size() + 1));
    } else if (arg == kImportOption || arg.starts_with(std::string(kImportOption) + "=")) {
      if (line.importExport) return UsageError("option '--import' given twice");
      // Unlike the value options, --import refuses a second occurrence instead of keeping the last
      // one.
      if (arg == kImportOption && i + 1 == arguments.size()) return UsageError("option '--import' needs an export");
      line.importExport =
          arg == kImportOption ? std::string(arguments[++i]) : std::string(arg.substr(kImportOption.size() + 1));
    } else {
      // Any other word starting with '-', including a single-dash short option other than -h, is
      // an error.
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  // The pass options are only checked for presence here; their values are parsed further down,
  // once --during-passes is known.
  const bool passesOnly = recordDir || tle || minElevation || margin;
  if (!duringPasses && passesOnly) {
    return UsageError("the options --record-dir, --tle, --min-elevation and --margin go with --during-passes");
  }
  // --during-passes needs --live: with --audio alone it is refused.
  if (duringPasses && !live) return UsageError("--during-passes goes with --live HOST:PORT");
  // These options mean something only while receiving, so with neither --live nor --audio they are
  // refused below.
  const bool liveOnly = record || kissPort || shareUrl || norad || callsign || position || influx;
  if ((baud || start) && !audio) return UsageError("the options --baud and --start go with --audio");
  if (live && audio) return UsageError("--live and --audio do not go together");
  if (!live && !audio && liveOnly) {
    return UsageError(
        "the options --record, --kiss-port, --share, --norad, --callsign, --position and --influx go with --live");
  }
  // From here both --live and --audio build the same Live settings; the log mode's checks further
  // down are never reached for them.
  if (live || audio) {
    if (mergeWindow) return UsageError("option '--merge-window' goes with --import");
    if (!line.logs.empty()) {
      // The message names whichever of the two was given, since both are refused a LOG for the
      // same reason.
      return UsageError(std::string(audio ? "--audio" : "--live") + " takes no LOG; record into one with --record LOG");
    }
    if (line.importExport) return UsageError("--live and --import do not go together");
    CommandLine::Live settings;
    if (audio) {
      settings.audio = audio;
      // A missing --baud defaults to 1200; the range check leaves e.g. 4800 through, which the
      // test for the two rates then refuses.
      const auto rate = WholeNumber(baud.value_or("1200"), 1200, 9600);
      if (!rate || (*rate != 1200 && *rate != 9600)) return UsageError("--baud must be 1200 or 9600");
      settings.baud = static_cast<int>(*rate);
      // startMs is assigned inside the condition, so a time that ParseTimeArgument does not accept
      // leaves it empty and is refused.
      if (start && !(settings.startMs = ParseTimeArgument(*start))) {
        return UsageError("--start must be a UTC time YYYY-MM-DDTHH:MM:SS");
      }
    }
    // With --audio the KISS port is Dire Wolf's, known once it runs.
    const ModemAddressParse address = ParseModemAddress(live.value_or("127.0.0.1:8001"));
    if (!address.Ok()) return UsageError("'--live' needs " + std::string(kAddressForm) + ": " + address.error);
    settings.host = address.host;
    settings.port = address.port;
    settings.record = record.value_or("");
    if (kissPort) {
      // An out-of-range or non-numeric value leaves kissPort empty, which the next line turns into
      // an error.
      settings.kissPort = WholeNumber(*kissPort, 0, 15);
      if (!settings.kissPort) return UsageError("--kiss-port must be a number from 0 to 15");
    }
    if (norad) {
      // The catalogue number must be at least 1, so 0 is refused along with text.
      settings.norad = WholeNumber(*norad, 1, 999999999);
      if (!settings.norad) return UsageError("--norad must be a catalogue number, such as 25544");
    }
    // --share needs the satellite and the station's place; a call sign can come from the comment
    // instead.
    if (shareUrl && (!norad || !position)) {
      return UsageError("--share needs --norad N and --position LAT,LON (and --callsign C, or a comment)");
    }
    if (duringPasses) {
      CommandLine::Live::DuringPasses passes;
      if (!recordDir || recordDir->empty()) return UsageError("--during-passes needs --record-dir DIR");
      // --during-passes names each pass's log itself, so a single --record LOG is refused with it.
      if (record) return UsageError("--during-passes records each pass into a log of its own in --record-dir, not --record");
      passes.recordDir = *recordDir;
      passes.tle = tle;
      if (minElevation) {
        // Degrees are parsed as seconds are, giving thousandths of a degree: "7.5" gives 7500,
        // stored as 7.5; the bound 90 allows 90.000 at most.
        const auto thousandths = SecondsAsMilliseconds(*minElevation, 90);
        if (!thousandths) return UsageError("--min-elevation must be degrees from 0 to 90, such as 10 or 7.5");
        passes.minElevationDeg = static_cast<double>(*thousandths) / 1000.0;
      }
      if (margin) {
        // --margin takes whole seconds only, unlike --merge-window.
        const auto seconds = WholeNumber(*margin, 0, 3600);
        if (!seconds) return UsageError("--margin must be seconds from 0 to 3600");
        passes.marginS = static_cast<double>(*seconds);
      }
      settings.duringPasses = passes;
    } else if (!shareUrl && (norad || callsign || position)) {
      return UsageError("--norad, --callsign and --position go with --share");
    }
    // These are copied without further parsing; --position's text is left for the code that uses
    // it.
    settings.shareUrl = shareUrl;
    settings.callsign = callsign;
    settings.position = position;
    settings.influxUrl = influx;
    line.live = settings;
    return line;
  }
  // The log mode needs at least one LOG.
  if (line.logs.empty()) return UsageError("no log file given");
  // --import writes one LOG from the export, so exactly one may be named.
  if (line.importExport && line.logs.size() != 1) return UsageError("option '--import' takes exactly one LOG");
  if (mergeWindow) {
    // The window merges copies from an export, so without --import it is refused.
    if (!line.importExport) return UsageError("option '--merge-window' goes with --import");
    const auto ms = SecondsAsMilliseconds(*mergeWindow, kMaxMergeWindowSeconds);
    // E.g. "2" gives 2000 ms and "1.5" gives 1500; 0 is allowed and keeps copies apart unless
    // their times are the same millisecond.
    if (!ms) return UsageError("option '--merge-window' must be a number of seconds from 0 to 3600, such as 2 or 1.5");
    line.mergeWindowMs = *ms;
  }
  return line;
}

std::string UsageText() {
  // The ranges and rules stated here (0-15, 1200 or 9600, 0 to 3600, 0 to 90 degrees, which
  // options go together) are the ones ParseCommandLine checks, so a change to one belongs in both.
  return "Usage: zevorin-kvt-decode [--no-reports] [--comment TEXT] [--json] LOG...\n"
         "  or:  zevorin-kvt-decode --archive[=PATH] [OPTION]... LOG...\n"
         "  or:  zevorin-kvt-decode --import EXPORT [--merge-window SECONDS]\n"
         "                             [--no-reports] [--comment TEXT] [--json] LOG\n"
         "  or:  zevorin-kvt-decode --live HOST:PORT [--record LOG] [--kiss-port N] [OPTION]...\n"
         "  or:  zevorin-kvt-decode --audio DEVICE|FILE [--baud 1200|9600] [--start T]\n"
         "                             [--record LOG] [OPTION]...\n"
         "  or:  zevorin-kvt-decode --audio-list\n"
         "Decodes the ZEVORIN boot loader's telemetry frames in KISS logs, one log\n"
         "after the other, and prints one summary line per log. Beside each LOG it\n"
         "writes a text report (.tlm) and a CSV table (.csv), named after the log's\n"
         "file name up to its first \".\".\n"
         "\n"
         "  --no-reports    write no report files\n"
         "  --comment TEXT  the text of the CSV table's \"Call\" column; without it,\n"
         "                  the first line of varkvt.ini in the current directory\n"
         "  --json          print one JSON object per log instead (JSON Lines)\n"
         "  --archive[=PATH]  add the telemetry records to the mission archive as\n"
         "                  they are decoded, each LOG in one transaction (default\n"
         "                  archive: ~/.local/share/zevorin-kvt/archive.sqlite; see\n"
         "                  zevorin-kvt-archive), the comment as the station; with\n"
         "                  --live about once a second, in the background, what\n"
         "                  the archive cannot take yet waiting until it can, and\n"
         "                  what --record's LOG held already first\n"
         "  --import EXPORT  write LOG, which must not exist yet, from a frame\n"
         "                   export of a telemetry database, then decode it\n"
         "  --merge-window SECONDS  with --import: copies of one frame heard by\n"
         "                  several stations within this time are one (default 2;\n"
         "                  0: only copies of the same millisecond)\n"
         "  --live HOST:PORT  receive frames from a modem's KISS TCP port (Dire Wolf:\n"
         "                    8001, soundmodem and gr-satellites: 8100) and decode\n"
         "                    them as they come, until SIGINT or SIGTERM; an IPv6\n"
         "                    address goes in brackets: [::1]:8001\n"
         "  --audio DEVICE|FILE  take the frames from audio, demodulated by Dire Wolf\n"
         "                  (direwolf), which the decoder configures, starts and\n"
         "                  stops itself: a sound card as ALSA names it (default,\n"
         "                  plughw:1,0; see --audio-list), or a recording (WAV,\n"
         "                  FLAC, OGG; read with sox), decoded to its end; all\n"
         "                  that goes with --live goes with it\n"
         "  --baud N        with --audio: 1200 (AFSK, the default) or 9600 (G3RUH)\n"
         "  --start T       with a recording: its start in UTC, YYYY-MM-DDTHH:MM:SS;\n"
         "                  each frame gets the time of its end in the recording\n"
         "                  plus T. A SatNOGS observation's audio\n"
         "                  (satnogs_ID_YYYY-MM-DDTHH-MM-SS.ogg) gives it by its name\n"
         "  --audio-list    list the sound cards' capture devices and exit\n"
         "  --record LOG    with --live: append every frame received to LOG, as our\n"
         "                  logs hold them, and write its reports as frames come;\n"
         "                  never through a symbolic link, and only into a new or\n"
         "                  empty file or a KISS log\n"
         "  --kiss-port N   with --live: only frames of KISS port N (0-15)\n"
         "  --share URL     with --live: send each telemetry frame received to a\n"
         "                  telemetry database (SiDS), such as\n"
         "                  https://db.satnogs.org/api/telemetry/\n"
         "  --norad N       the satellite's NORAD catalogue number, for --share\n"
         "  --callsign C    the station's call sign for --share (default: the comment)\n"
         "  --position LAT,LON  the station's position in decimal degrees, for --share\n"
         "  --influx URL    with --live: write each telemetry record to InfluxDB, once\n"
         "                  a second (1.x: http://HOST:8086/write?db=NAME, 2.x:\n"
         "                  http://HOST:8086/api/v2/write?org=O&bucket=B with the\n"
         "                  token in $INFLUX_TOKEN); the comment is the station tag\n"
         "  --during-passes  with --live: receive only during the satellite's passes,\n"
         "                  from --margin before the rise to --margin after the\n"
         "                  set, each pass into its own log DIR/YYYY-MM-DD-HHMM.kss\n"
         "                  (the rise in UTC), waiting for the next pass in between;\n"
         "                  runs until SIGINT or SIGTERM (a systemd user unit comes\n"
         "                  with the package: zevorin-kvt-passes.service)\n"
         "  --record-dir DIR  with --during-passes: where the pass logs go\n"
         "  --position LAT,LON[,ALT_M]  with --during-passes: the station's place\n"
         "                  (also the position --share sends); without it, the\n"
         "                  window's (Settings → Share Frames)\n"
         "  --tle FILE      with --during-passes: the element sets, read again before\n"
         "                  each pass; without it, the archive's (--archive, kept\n"
         "                  by zevorin-kvt-archive tle add or tle sync)\n"
         "  --norad N       with --during-passes: the satellite of the element sets\n"
         "  --min-elevation DEG  with --during-passes: passes culminating lower are\n"
         "                  left out (default 0)\n"
         "  --margin SECONDS  with --during-passes: before the rise and after the set\n"
         "                  (default 60)\n"
         "  --help          print this help and exit\n"
         "  --version       print the version and exit\n"
         "\n"
         "Numbers in the reports use the decimal mark of the locale (LC_ALL,\n"
         "LC_NUMERIC, LANG).\n"
         "\n"
         "Report files are never written through a symbolic link, and are locked\n"
         "while a log is decoded: a second decoder writing the same reports at the\n"
         "same time writes none. SIGINT, SIGTERM and SIGHUP stop the decoder at the\n"
         "next frame; the report files then hold every frame decoded so far, and\n"
         "with --archive the archive is as it was before that LOG.\n"
         "A LOG is a regular file or a FIFO, whose writer is waited for; with\n"
         "--archive only a regular file.\n"
         "\n"
         "An export has one frame a line: the reception time in UTC\n"
         "(\"YYYY-MM-DD HH:MM:SS\" or \"YYYY-MM-DDTHH:MM:SS[.fff]Z\", years 2000 to\n"
         "2099), '|' or ',', the AX.25 frame in hexadecimal, without its check\n"
         "sequence (at most 510 bytes), then any further fields, as today's\n"
         "database exports \"time|frame||observer\": the last one that is not\n"
         "empty names the station that heard the frame. Lines may end with CR LF\n"
         "or LF; a header line, blank lines and quoted fields are fine. The JSON of\n"
         "the database's API (GET /api/telemetry/?satellite=N saved to a file: a\n"
         "list of items, or a page with \"results\") is read too, its items'\n"
         "\"timestamp\", \"frame\" and \"observer\"; an export starting with '[' or\n"
         "'{' is taken as such. LOG gets each frame once, in order of time: copies\n"
         "of a frame within the merge window count once, at the earliest time;\n"
         "each frame is written as a timestamp frame and a data frame, as our\n"
         "station writes them. A line or item that cannot be read is skipped; the\n"
         "first line printed counts them and names the first few. LOG is never\n"
         "replaced, and appears only once whole. Only a regular file or a FIFO is\n"
         "read. No report is ever written over a file the run reads (the export,\n"
         "a log): the summary says so instead.\n"
         "\n"
         "With --live the program connects to the modem and keeps the connection up:\n"
         "when it is refused or lost, it tries again after 1 s, 2 s, ... up to 30 s,\n"
         "and goes on recording into the same LOG. Each frame goes into LOG with a\n"
         "timestamp frame before it: the modem's time when it sends one, else the\n"
         "time it arrived. A frame longer than a log frame holds (510 bytes) is not\n"
         "recorded: the first is named, and the last line counts them. An existing\n"
         "LOG is appended to; its reports are made anew from the whole LOG first,\n"
         "and replace the old ones only once all of LOG was read. A LOG that ends\n"
         "inside a frame (cut off by a crash) is first cut back to its last whole\n"
         "frame; the bytes cut off are kept in LOG.torn-OFFSET beside it. One line\n"
         "per telemetry record is printed (with --json: one JSON object per\n"
         "record); what happens to the connection goes to standard error. Frames\n"
         "shared with --share wait in a queue on disk\n"
         "(~/.local/share/zevorin-kvt/share-queue) until the database took them;\n"
         "records for --influx likewise in ~/.local/share/zevorin-kvt/influx-queue,\n"
         "a queue per URL: they only ever go to the URL they were received for.\n"
         "\n"
         "Exit status: 0 when every log was loaded; 1 when a log is no KISS log\n"
         "(\"no kiss file\": a frame longer than 512 bytes); 2 on a usage error or\n"
         "when a file could not be read or written (report files that were refused\n"
         "included), and when --import wrote no LOG (LOG exists, or the export\n"
         "cannot be read or holds no frame); 128 + the signal's number when a\n"
         "signal stopped it. Every log is processed either way, until a signal comes.\n"
         "With --live: 0 when SIGINT or SIGTERM ended the reception, 2 when LOG\n"
         "could not be used or written or the reception ended otherwise, 128 + the\n"
         "signal's number when a signal came while an existing LOG was read (its\n"
         "reports are then left as they were).\n";
}

}  // namespace kvt::cli
