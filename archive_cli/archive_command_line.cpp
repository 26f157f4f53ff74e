/*
 * Turns the program's argument list into an ArchiveCommandLine in one pass, then checks the
 * result. Each argument is one of four things: a help or version request, a flag, an option with a
 * value applied through Apply, or a positional word. The first positional word picks the command
 * from kCommands, and the rest become files. Only after the whole line is read are the options
 * checked against the command's own list, followed by each command's rules on files, ranges and
 * formats. Any problem ends parsing at once with a UsageError; ArchiveUsageText describes the same
 * commands for the user.
 */
#include "archive_cli/archive_command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string_view>

#include "base/utc_time.h"
#include "base/program.h"
#include "base/whole_number.h"
#include "share/credentials.h"

namespace kvt::archive_cli {
namespace {

// Ties a command word to its Command value and to the options it accepts; the options are one
// space-separated string, searched as a substring once the whole line has been read.
struct CommandName {
  std::string_view name;
  Command command;
  std::string_view options;  // the options it takes, each followed by a space
};
// Every option a command accepts is listed here, flags and value options alike, except --archive,
// which every command takes and which is never checked against this list.
constexpr std::array kCommands{
    CommandName{"add", Command::Add, "--station "},
    CommandName{"import", Command::Import, "--station "},
    CommandName{"passes", Command::Passes, "--from --to --gap --json --position --norad "},
    CommandName{"export", Command::Export, "--from --to --channel --points --format --without-time "},
    CommandName{"check", Command::Check, "--from --to --limits --json "},
    CommandName{"stats", Command::Stats, "--json "},
    CommandName{"push", Command::Push, "--token --all "},
    CommandName{"sync", Command::Sync, "--norad --token --url --since --overlap "},
    CommandName{"tle", Command::Tle, "--norad --json --token --url "},
    CommandName{"predict", Command::Predict, "--norad --tle --position --from --hours --min-elevation --json "},
};

// Options with a value, as "--name VALUE" or "--name=VALUE".
constexpr std::array<std::string_view, 18> kValueOptions{
    "--archive", "--station", "--from",  "--to",    "--gap",      "--channel", "--points",   "--format",       "--limits",
    "--token",   "--norad",   "--url",   "--since", "--overlap", "--tle",     "--position", "--hours", "--min-elevation"};

// A decimal number in [low, high], such as "0.5" or "-2"; nothing otherwise.
std::optional<double> DecimalNumber(std::string_view text, double low, double high) {
  // from_chars with the fixed format takes "0.5" or "-2" but no exponent such as "1e2", no leading
  // '+' and no spaces.
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The end check refuses trailing text such as "0.5h"; the range test is written as a negation so
  // that a parsed NaN, for which both comparisons are false, is refused too.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value >= low && value <= high)) {
    return std::nullopt;
  }
  return value;
}

// Only the action and the message are set; every other field keeps its default, so a caller must
// look at the action before using anything else.
ArchiveCommandLine UsageError(std::string message) {
  ArchiveCommandLine line;
  line.action = ArchiveCommandLine::Action::UsageError;
  line.usageError = std::move(message);
  return line;
}

// One option and its value, applied to the line; an error message or nothing.
std::optional<std::string> Apply(ArchiveCommandLine& line, std::string_view name, const std::string& value) {
  // Each of the 18 names in kValueOptions has a branch here; only the value's form is checked,
  // while whether the command takes the option is left for after the line; a repeated option
  // overwrites the earlier value, except --channel, which adds to its list.
  if (name == "--archive") {
    line.archive = value;
  } else if (name == "--station") {
    line.station = value;
  } else if (name == "--from" || name == "--to") {
    const auto time = ParseTimeArgument(value);
    // The same time format serves both ends; whether --from comes before --to is checked only once
    // both are known.
    if (!time) return "'" + std::string(name) + "' needs a time YYYY-MM-DD[THH:MM[:SS]] (UTC), not '" + value + "'";
    (name == "--from" ? line.range.fromMs : line.range.toMs) = *time;
  } else if (name == "--gap") {
    // Whole minutes only, from 1 to 525600 as the message says.
    const auto minutes = WholeNumber(value, 1, 525600);
    if (!minutes) return "'--gap' needs a number of minutes from 1 to 525600";
    line.gapMinutes = static_cast<int>(*minutes);
  } else if (name == "--channel") {
    // Channels are kept zero-based, and a repeated channel is added once: "--channel 2 --channel
    // 2" leaves the list as {1}.
    const auto channel = WholeNumber(value, 1, kChannelCount);
    if (!channel) return "'--channel' needs a channel number from 1 to 7";
    if (std::ranges::find(line.channels, *channel - 1) == line.channels.end()) {
      line.channels.push_back(static_cast<int>(*channel - 1));
    }
  } else if (name == "--points") {
    const auto points = WholeNumber(value, 1, 10'000'000);
    if (!points) return "'--points' needs a number from 1 to 10000000";
    line.points = static_cast<int>(*points);
  } else if (name == "--format") {
    if (value == "json") line.format = ExportFormat::Json;
    else if (value == "csv") line.format = ExportFormat::Csv;
    else if (value == "influx") line.format = ExportFormat::Influx;
    else return "'--format' is json, csv or influx";
  } else if (name == "--limits") {
    line.limits = value;
  } else if (name == "--token") {
    // An empty result from TokenProblem means the token is accepted; anything else is returned as
    // the error message as it stands.
    if (std::string problem = TokenProblem(value, "--token"); !problem.empty()) return problem;
    line.token = value;
  } else if (name == "--norad") {
    // The optional is assigned before it is checked, so a refused value leaves norad empty, and
    // the error returns at once anyway.
    line.norad = WholeNumber(value, 1, 999999999);
    if (!line.norad) return "'--norad' needs a NORAD catalogue number, such as 25544";
  } else if (name == "--url") {
    line.url = value;
  } else if (name == "--since") {
    const auto time = ParseTimeArgument(value);
    if (!time) return "'--since' needs a time YYYY-MM-DD[THH:MM[:SS]] (UTC), not '" + value + "'";
    line.sinceMs = *time;
  } else if (name == "--overlap") {
    const auto days = WholeNumber(value, 0, 3650);
    if (!days) return "'--overlap' needs a number of days from 0 to 3650";
    line.overlapDays = static_cast<int>(*days);
  } else if (name == "--tle") {
    line.tle = value;
  } else if (name == "--position") {
    line.position = value;
  } else if (name == "--hours") {
    // 24 * 3660 is 87840, the upper bound the message names; fractions are allowed, down to 0.01.
    const auto hours = DecimalNumber(value, 0.01, 24 * 3660);
    if (!hours) return "'--hours' needs a number of hours from 0.01 to 87840 (ten years)";
    line.hours = *hours;
  } else if (name == "--min-elevation") {
    const auto degrees = DecimalNumber(value, 0, 90);
    if (!degrees) return "'--min-elevation' needs degrees from 0 to 90";
    line.minElevationDeg = *degrees;
  }
  return std::nullopt;
}

}  // namespace

// Options may come before or after the command word, so which options a command takes, and its
// rules on files, are checked only after the loop.
ArchiveCommandLine ParseArchiveCommandLine(std::span<const char* const> arguments) {
  ArchiveCommandLine line;
  const CommandName* command = nullptr;
  // The names of the flags and value options seen, in order, with --archive left out.
  std::vector<std::string> given;  // the options given, to check them against the command
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    // After "--", a lone "-" and every word not starting with '-' are positional: the first must
    // name a command, and every later one becomes a file, even if it equals a command name.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (command) {
        line.files.emplace_back(arg);
        continue;
      }
      const auto known = std::ranges::find(kCommands, arg, &CommandName::name);
      if (known == kCommands.end()) return UsageError("unknown command '" + std::string(arg) + "'");
      command = &*known;
      line.command = command->command;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help and version end parsing where they appear: nothing after them is checked, but an error
    // earlier on the line has already returned.
    if (arg == "--help" || arg == "-h") {
      line.action = ArchiveCommandLine::Action::Help;
      return line;
    }
    if (arg == "--version") {
      line.action = ArchiveCommandLine::Action::Version;
      return line;
    }
    // When there is no '=', find returns npos and the name is the whole argument; "--gap=30" gives
    // the name "--gap".
    const std::string_view name = arg.substr(0, arg.find('='));
    // Flags take no value, so "--json=1" is refused rather than read as true.
    if (name == "--json" || name == "--without-time" || name == "--all") {
      if (name != arg) return UsageError("option '" + std::string(name) + "' takes no value");
      (name == "--json" ? line.json : name == "--all" ? line.all : line.withoutTime) = true;
      given.emplace_back(name);
      continue;
    }
    // Every other dash word, including single-dash ones other than -h, must be one of the value
    // options.
    if (std::ranges::find(kValueOptions, name) == kValueOptions.end()) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
    std::string value;
    // "--gap=" gives an empty value, which Apply then refuses as a number.
    if (name != arg) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value even when it starts with a dash: "--station
      // --json" sets the station to "--json" and sets no flag.
      value = arguments[++i];
    } else {
      return UsageError("option '" + std::string(name) + "' needs a value");
    }
    if (auto error = Apply(line, name, value)) return UsageError(*error);
    // --archive is left out of the given options, so every command accepts it.
    if (name != "--archive") given.emplace_back(name);
  }

  // A line with only options, or with nothing at all, ends here.
  if (!command) {
    return UsageError("no command given (add, import, passes, export, check, stats, push, sync, tle or predict)");
  }
  for (const std::string& option : given) {
    // The trailing space stops one option from matching inside a longer one: push's list "--token
    // --all " does not contain "--to ", so "push --to T" is refused.
    if (command->options.find(option + " ") == std::string_view::npos) {
      return UsageError("'" + std::string(command->name) + "' takes no option '" + option + "'");
    }
  }
  // push takes exactly one positional word after the command, the write URL, and none of the later
  // checks apply to it.
  if (line.command == Command::Push) {
    if (line.files.size() != 1) return UsageError("'push' needs one InfluxDB write URL");
    return line;
  }
  // sync must name its satellite; with files, it is refused further down like every command other
  // than add and import.
  if (line.command == Command::Sync && !line.norad) return UsageError("'sync' needs --norad N");
  // For tle, the first positional word is the action, not a file: add needs at least one file
  // after it, while list and sync take none.
  if (line.command == Command::Tle) {
    static constexpr std::string_view kActions[] = {"add", "list", "sync"};
    if (line.files.empty() || std::ranges::find(kActions, line.files.front()) == std::end(kActions)) {
      return UsageError("'tle' needs what to do: add FILE..., list or sync --norad N");
    }
    if (line.files.front() == "sync" && !line.norad) return UsageError("'tle sync' needs --norad N");
    if (line.files.front() == "add" && line.files.size() < 2) return UsageError("'tle add' needs at least one FILE");
    if (line.files.front() != "add" && line.files.size() > 1) {
      return UsageError("'tle " + line.files.front() + "' takes no file ('" + line.files[1] + "')");
    }
    return line;
  }
  // add and import need at least one file; every other command that reaches this point takes none.
  const bool takesFiles = line.command == Command::Add || line.command == Command::Import;
  if (takesFiles && line.files.empty()) {
    return UsageError(line.command == Command::Add ? "'add' needs at least one LOG" : "'import' needs at least one EXPORT");
  }
  if (!takesFiles && !line.files.empty()) {
    return UsageError("'" + std::string(command->name) + "' takes no file ('" + line.files.front() + "')");
  }
  // --to is excluded, so an equal --from and --to would give an empty range and is refused too.
  if (line.range.fromMs && line.range.toMs && *line.range.fromMs >= *line.range.toMs) {
    return UsageError("'--from' must come before '--to'");
  }
  // --points reduces channels to min, max and mean per stretch, so it is refused together with the
  // influx format.
  if (line.points && line.format == ExportFormat::Influx) {
    return UsageError("'--points' gives min, max and mean per stretch: json or csv, not influx");
  }
  return line;
}

// The commands, options, defaults and bounds in this text repeat kCommands and the checks in Apply
// and ParseArchiveCommandLine by hand; nothing ties them together, so a change there must be
// copied here.
std::string ArchiveUsageText() {
  return "Usage: zevorin-kvt-archive [--archive PATH] COMMAND [OPTION]...\n"
         "Keeps every telemetry record of every station in one archive file (SQLite)\n"
         "and answers questions over the whole mission.\n"
         "\n"
         "Commands:\n"
         "  add [--station NAME] LOG...   decode each KISS log (no reports) and add its\n"
         "                                telemetry records; NAME defaults to the comment\n"
         "                                (the first line of varkvt.ini here)\n"
         "  import [--station NAME] EXPORT...  add the frames of telemetry database\n"
         "                                exports (as zevorin-kvt-decode --import reads)\n"
         "  passes [--from T] [--to T] [--gap MINUTES] [--json]\n"
         "                                records closer than MINUTES (15) form a pass:\n"
         "                                its start, end, records, stations, channels'\n"
         "                                min/mean/max, first and last EDAC; with\n"
         "                                --position LAT,LON[,ALT_M] [--norad N] and\n"
         "                                element sets kept (tle), the satellite's pass\n"
         "                                then (rise, set, azimuths, maximum elevation)\n"
         "                                and the frames received by elevation, per\n"
         "                                pass and over all of them; without\n"
         "                                --position, with the window's position\n"
         "                                (Settings → Share Frames) where it has one\n"
         "  export [--from T] [--to T] [--channel N]... [--points N]\n"
         "         [--format json|csv|influx] [--without-time]\n"
         "                                the records in time order; with --points each\n"
         "                                chosen channel (default: all) reduced to at\n"
         "                                most N stretches (min, max, mean, count);\n"
         "                                records exported whole carry every channel\n"
         "  check [--from T] [--to T] [--limits FILE] [--json]\n"
         "                                every record and channel beyond a limit of\n"
         "                                limits.ini; without --from and --to the\n"
         "                                records without time too, listed last\n"
         "  stats [--json]                records, receptions, stations, passes, first\n"
         "                                and last time, records without time, file size\n"
         "  push URL [--token T] [--all]  write the records to InfluxDB (line protocol,\n"
         "                                measurement zevorin_kvt); only those newer\n"
         "                                than the last push to URL, unless --all\n"
         "  sync --norad N [--token T] [--url BASE] [--since T] [--overlap DAYS]\n"
         "                                fetch the satellite's frames from a SatNOGS\n"
         "                                DB (default https://db.satnogs.org), from\n"
         "                                DAYS (3) before the newest frame of the\n"
         "                                last sync\n"
         "  tle add FILE...               keep the element sets (two-line, with or\n"
         "                                without name lines) of each FILE, every\n"
         "                                epoch; a file with a bad line is refused whole\n"
         "  tle list [--norad N] [--json] the element sets kept, by satellite and epoch\n"
         "  tle sync --norad N [--token T] [--url BASE]\n"
         "                                fetch the satellite's element sets from a\n"
         "                                SatNOGS DB (BASE/api/tle/, token as for sync)\n"
         "  predict [--norad N | --tle FILE] --position LAT,LON[,ALT_M] [--from T]\n"
         "          [--hours H] [--min-elevation DEG] [--json]\n"
         "                                the passes over the place in the H (24) hours\n"
         "                                from T (now): rise (AOS), culmination (TCA)\n"
         "                                and set (LOS) in UTC, maximum elevation and\n"
         "                                the azimuths; each time with the newest set\n"
         "                                whose epoch is not after it, else the oldest;\n"
         "                                without --position, the window's position\n"
         "                                (Settings → Share Frames)\n"
         "\n"
         "  --archive PATH  the archive (default:\n"
         "                  $XDG_DATA_HOME/zevorin-kvt/archive.sqlite, that is\n"
         "                  ~/.local/share/zevorin-kvt/archive.sqlite)\n"
         "  --help          print this help and exit\n"
         "  --version       print the version and exit\n"
         "\n"
         "Times T are UTC: YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS; --from\n"
         "is included, --to is not. JSON output has one object a line, times as\n"
         "2024-01-01T00:00:05.037Z. Records without a readable time are counted but\n"
         "have no place in time: export lists them last with --without-time, check\n"
         "lists them last when no --from or --to is given.\n"
         "\n"
         "Identical frames heard within 2 s are one record, heard by several\n"
         "stations, at the earliest time. Adding the same log or export again\n"
         "changes nothing. Each log and export is added in one transaction: a\n"
         "failure leaves the archive as it was before it.\n"
         "\n"
         "check reads limits from --limits FILE or\n"
         "$XDG_CONFIG_HOME/zevorin-kvt/limits.ini (~/.config/zevorin-kvt/limits.ini):\n"
         "sections [channel.1] to [channel.7], keys red_low, yellow_low, yellow_high,\n"
         "red_high (any of them), values with a decimal point, running red_low <=\n"
         "yellow_low <= yellow_high <= red_high. A file over 1 MiB, or with a line\n"
         "that cannot be taken (named in the message), is refused whole.\n"
         "\n"
         "push takes an InfluxDB 1.x URL http://HOST:8086/write?db=NAME (with\n"
         "user:password@ or u= and p= when the server asks for them) or a 2.x URL\n"
         "http://HOST:8086/api/v2/write?org=O&bucket=B with a token (--token T or\n"
         "$INFLUX_TOKEN). One point per record and station: tag station, fields\n"
         "battery_bus_v, battery_current_ma, base_temp_c, tx_power, rx_bus_5v_v,\n"
         "rx_bus_8v5_v, rx_bus_10v_v, and the integers edac, status_low, status_high;\n"
         "times in nanoseconds, the millisecond and the record's number within it, so\n"
         "each record is a point of its own; in batches of about 5000 lines. How far\n"
         "it got is remembered per URL (without its credentials). A line the server\n"
         "refuses for good (400, 413, 422) is left out, counted and named, and the\n"
         "rest goes on; any other refusal marks nothing of its batch.\n"
         "\n"
         "sync asks BASE/api/telemetry/?satellite=N&start=T page by page (token:\n"
         "--token T or $SATNOGS_DB_TOKEN), each page added in one transaction, the\n"
         "observer as station and \"db BASE OBSERVER\" as source. It waits when the\n"
         "database asks to (429, Retry-After, at most 2 minutes) and remembers the\n"
         "newest frame once the last page is in (a time in the future is no\n"
         "starting point); the next sync reads the DAYS before it again, for frames\n"
         "stations upload late. --since T fetches from T instead. A sync that\n"
         "stopped goes on below the oldest frame it fetched.\n"
         "\n"
         "Exit status: 0 when it went well; 1 when a log is no KISS log; 2 on a\n"
         "usage error, or when a file or the archive could not be read or written,\n"
         "or a server refused or did not answer (push, sync; lines push counts as\n"
         "refused for good are no error);\n"
         "3 when check found a value beyond a red limit.\n";
}

}  // namespace kvt::archive_cli
