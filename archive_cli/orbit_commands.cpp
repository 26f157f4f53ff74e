// tle and predict: the satellites' element sets in the archive, and the
// passes they give over a station.

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "archive_cli/commands.h"
#include "archive_net/db_elements.h"
#include "archive_net/db_sync.h"
#include "cli/stop_signals.h"
#include "share/credentials.h"
#include "orbit/element_history.h"
#include "orbit/pass_finder.h"
#include "orbit/place.h"
#include "orbit/window_place.h"

namespace kvt::archive_cli {
namespace {

// An element file is a few lines a satellite; a catalogue of every object in orbit stays below this.
constexpr std::uintmax_t kLargestElementFile = 64 * 1024 * 1024;

// The file is read in 64 KiB chunks, and reading stops once the text passes kLargestElementFile.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::string text;
  char chunk[65536];
  // The condition also keeps the last partial chunk. For a 100 KiB file, the first read gives
  // 65536 bytes. The second gives 36864, sets failbit, but gcount is above 0 so they are appended.
  // The third gives 0 and ends the loop.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(file.gcount()));
    // The size is checked after every chunk, so at most one chunk beyond the limit is ever held.
    if (text.size() > kLargestElementFile) {
      error = path + ": larger than 64 MiB, no element file";
      return std::nullopt;
    }
  }
  // bad() separates a real read error from the failbit that the end of the file always sets.
  if (file.bad()) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  return text;
}

// The element sets of a file, each one the model takes; an error naming the file and line otherwise.
std::optional<std::vector<orbit::ElementSet>> ReadElementFile(const std::string& path, std::string& error) {
  const auto text = ReadWholeFile(path, error);
  if (!text) return std::nullopt;
  orbit::ElementFileReading reading = orbit::ParseElementFile(*text);
  if (!reading.error.empty()) {
    error = path + ": " + reading.error;
    return std::nullopt;
  }
  // Each set is started in the model. One set it refuses fails the whole file, so nothing of that
  // file reaches the archive.
  for (const orbit::ElementSet& set : reading.sets) {
    std::string refusal;
    if (!orbit::Sgp4::Start(set, refusal)) {
      error = path + ": satellite " + std::to_string(set.norad) + ", epoch " + orbit::UtcText(set.epoch) + ": " +
              refusal;
      return std::nullopt;
    }
  }
  return std::move(reading.sets);
}

// Epoch seconds become whole milliseconds, rounded: 1700000000.1234 becomes 1700000000123.
std::int64_t EpochMs(const orbit::ElementSet& set) { return std::llround(set.epoch * 1000.0); }

// Sets into the archive in one transaction; how many were new, or an error.
std::string KeepSets(ArchiveStore& store, const std::vector<orbit::ElementSet>& sets, std::size_t& added) {
  std::string error;
  // After the first error, later sets are not added, though the loop runs on. Commit is called
  // only when no error came.
  ArchiveStore::Batch batch = store.Begin(error);
  added = 0;
  for (const orbit::ElementSet& set : sets) {
    bool isNew = false;
    if (error.empty()) error = batch.AddElementSet({set.norad, EpochMs(set), set.name, set.line1, set.line2}, &isNew);
    // isNew stays false for a known set or after an error, so added counts only new sets.
    added += isNew ? 1 : 0;
  }
  if (error.empty()) error = batch.Commit();
  return error;
}

// For example, added 3 of all 5 gives "3 element sets added, 2 known".
std::string SetsAdded(std::size_t added, std::size_t all) {
  return std::to_string(added) + " element " + (added == 1 ? "set" : "sets") + " added, " +
         std::to_string(all - added) + " known";
}

// Element sets of --norad are fetched from the database and kept in the archive in one
// transaction.
int SyncElementSets(CommandContext& context) {
  ElementFetchOptions options;
  options.norad = *context.line.norad;
  options.token = context.line.token;
  std::string tokenSource = "--token";
  // The variable is used only when --token is absent. tokenSource names the variable even when it
  // is unset, but it is read only if a token was found.
  if (!options.token) {
    const char* value = std::getenv("SATNOGS_DB_TOKEN");
    if (value != nullptr && value[0] != '\0') options.token = value;
    tokenSource = "$SATNOGS_DB_TOKEN";
  }
  if (options.token) {
    if (const std::string problem = TokenProblem(*options.token, tokenSource); !problem.empty()) {
      PrintArchiveError(problem);
      return Finish(context.out, 2);
    }
  }
  // Without --url the default database is used, and a base that normalises to nothing is refused.
  options.base = NormalisedBase(context.line.url.value_or(std::string(kDefaultDatabase)));
  if (options.base.empty()) {
    PrintArchiveError("'--url' needs the database's address, such as https://db.satnogs.org, not '" +
                      UrlForMessages(context.line.url.value_or("")) + "'");
    return Finish(context.out, 2);
  }
  options.stopRequested = [] { return cli::StopSignal() != 0; };
  options.say = [](const std::string& text) { PrintArchiveError(text); };
  const ElementFetch fetch = FetchElementSets(options);
  // Sets that could not be read are reported and left out, but they do not fail the command.
  for (const std::string& problem : fetch.unreadable) PrintArchiveError("left out: " + problem);
  if (fetch.outcome == ElementFetch::Outcome::Stopped) return Finish(context.out, 128 + cli::StopSignal());
  if (fetch.outcome != ElementFetch::Outcome::Fetched) {
    PrintArchiveError(fetch.message);
    return Finish(context.out, 2);
  }
  std::size_t added = 0;
  if (const std::string error = KeepSets(context.store, fetch.sets, added); !error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  context.out.Write("synced element sets of " + std::to_string(options.norad) + " from " +
                    UrlForMessages(options.base) + ": " + SetsAdded(added, fetch.sets.size()) + "\n");
  return Finish(context.out, 0);
}

int AddElementFiles(CommandContext& context) {
  // files[0] is the action "add", so the paths start at index 1. Each file is kept in its own
  // transaction, and the first failing file stops the command while earlier files stay stored.
  for (std::size_t i = 1; i < context.line.files.size(); ++i) {
    const std::string& path = context.line.files[i];
    std::string error;
    const auto sets = ReadElementFile(path, error);
    if (!sets) {
      PrintArchiveError(error);
      return Finish(context.out, 2);
    }
    std::size_t added = 0;
    if (error = KeepSets(context.store, *sets, added); !error.empty()) {
      PrintArchiveError(path + ": " + error);
      return Finish(context.out, 2);
    }
    context.out.Write(path + ": " + SetsAdded(added, sets->size()) + "\n");
  }
  return Finish(context.out, 0);
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      quoted += escaped;
    } else {
      quoted += ch;
    }
  }
  return quoted + "\"";
}

// --norad, when given, narrows the list. Each set becomes a JSON line with --json, and otherwise a
// line of NORAD number, epoch and name.
int ListElementSets(CommandContext& context) {
  std::vector<StoredElementSet> sets;
  if (const std::string error = context.store.ElementSets(context.line.norad, sets); !error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  for (const StoredElementSet& set : sets) {
    // Stored epochs are milliseconds, and the text function takes seconds.
    const std::string epoch = orbit::UtcTextMs(static_cast<double>(set.epochMs) / 1000.0);
    if (context.line.json) {
      context.out.Write("{\"norad\": " + std::to_string(set.norad) + ", \"epoch\": \"" + epoch +
                        "\", \"name\": " + JsonString(set.name) + ", \"line1\": " + JsonString(set.line1) +
                        ", \"line2\": " + JsonString(set.line2) + "}\n");
    } else {
      context.out.Write(std::to_string(set.norad) + "  " + epoch + "  " + set.name + "\n");
    }
  }
  return Finish(context.out, 0);
}

}  // namespace

// Sets come from --tle or from the archive, where each one is parsed again from its stored lines
// and name. One unreadable set fails the whole call.
std::optional<std::vector<orbit::ElementSet>> ElementSetsOf(const ArchiveCommandLine& line, ArchiveStore* store,
                                                           std::string& error) {
  std::vector<orbit::ElementSet> sets;
  if (line.tle) {
    auto read = ReadElementFile(*line.tle, error);
    if (!read) return std::nullopt;
    sets = std::move(*read);
  } else {
    std::vector<StoredElementSet> stored;
    // The store is used only without --tle, which is the one case main passes a null store in.
    if (error = store->ElementSets(line.norad, stored); !error.empty()) return std::nullopt;
    for (const StoredElementSet& one : stored) {
      const orbit::ElementSetReading reading = orbit::ParseElementSet(one.line1, one.line2, one.name);
      if (!reading.set) {
        error = "the archive's element set of satellite " + std::to_string(one.norad) + " cannot be read: " +
                reading.error;
        return std::nullopt;
      }
      sets.push_back(*reading.set);
    }
  }
  // Distinct satellites are counted before any filtering, so a choice is demanded only when no
  // --norad narrows them.
  std::map<long, int> satellites;
  for (const orbit::ElementSet& set : sets) ++satellites[set.norad];
  if (line.norad) {
    // A file holding sets of 25544 and 43017 with --norad 43017 keeps only those of 43017.
    std::erase_if(sets, [&](const orbit::ElementSet& set) { return set.norad != *line.norad; });
    if (sets.empty()) {
      error = "no element set of satellite " + std::to_string(*line.norad) +
              (line.tle ? " in " + *line.tle : " in the archive (zevorin-kvt-archive tle add FILE)");
      return std::nullopt;
    }
  } else if (satellites.size() > 1) {
    error = "element sets of " + std::to_string(satellites.size()) + " satellites: choose one with --norad N";
    return std::nullopt;
  } else if (sets.empty()) {
    error = "no element set in the archive: add some (zevorin-kvt-archive tle add FILE) or give --tle FILE";
    return std::nullopt;
  }
  return sets;
}

std::optional<orbit::Place> StationPlaceOf(const ArchiveCommandLine& line, std::string& error) {
  error.clear();
  // Without --position the window's place is used. When that is absent too, the result is none
  // with the error left empty.
  if (!line.position) return orbit::WindowStationPlace();
  orbit::PlaceReading reading = orbit::ParsePlace(*line.position);
  error = reading.error;
  return reading.place;
}

std::string Degrees(double value) {
  // The value is rounded to tenths, and the sign is handled apart so the digits come from the
  // magnitude. -12.36 gives -124 and then "-12.4"; -0.04 rounds to 0 and gives "0.0".
  const long tenths = std::lround(value * 10);
  const long magnitude = tenths < 0 ? -tenths : tenths;
  return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

int ElementSetCommand(CommandContext& context) {
  // The first file argument names the action, and an unknown action gives status 2.
  const std::string& action = context.line.files.front();
  if (action == "add") return AddElementFiles(context);
  if (action == "list") return ListElementSets(context);
  if (action == "sync") return SyncElementSets(context);
  return Finish(context.out, 2);
}

// The flow is: element sets, then their history, then the station's place, then the passes in the
// window from --from (or now) over --hours.
int PredictPasses(const ArchiveCommandLine& line, ArchiveStore* store, cli::OutputStream& out) {
  std::string error;
  const auto sets = ElementSetsOf(line, store, error);
  if (!sets) {
    PrintArchiveError(error);
    return Finish(out, 2);
  }
  const orbit::ElementHistory history = orbit::ElementHistory::Of(*sets, error);
  // An empty history means no usable set, and the error is the one Of filled in.
  if (history.Empty()) {
    PrintArchiveError(error);
    return Finish(out, 2);
  }
  const std::optional<orbit::Place> place = StationPlaceOf(line, error);
  if (!place) {
    PrintArchiveError(!error.empty() ? error
                                     : "'predict' needs the station's place: --position LAT,LON[,ALT_M], or the "
                                       "position of the window's Settings → Share Frames");
    return Finish(out, 2);
  }
  const orbit::UnixTime from = line.range.fromMs ? static_cast<double>(*line.range.fromMs) / 1000.0
                                                 : static_cast<double>(std::time(nullptr));
  // The default of 24 hours makes the window 86400 seconds long.
  const orbit::UnixTime to = from + line.hours * 3600.0;
  const orbit::PassFinder finder(history, *place);
  const std::vector<orbit::Pass> passes = finder.Between(from, to, line.minElevationDeg);

  // Which set the passes come from: said once when one set serves them all, else per pass.
  std::size_t lastSet = history.Size();
  // lastSet starts at history.Size(), an index no pass has, so the first pass in text always gets
  // a heading line.
  for (const orbit::Pass& pass : passes) {
    const orbit::ElementSet& set = history.Sets()[pass.elementSet];
    const std::string epoch = orbit::UtcText(set.epoch);
    // JSON lines name the set in each pass, so they need no heading.
    if (line.json) {
      out.Write("{\"aos\": \"" + orbit::UtcText(pass.aos) + "\", \"tca\": \"" + orbit::UtcText(pass.tca) +
                "\", \"los\": \"" + orbit::UtcText(pass.los) + "\", \"max_elevation\": " +
                Degrees(pass.maxElevationDeg) + ", \"aos_azimuth\": " + Degrees(pass.aosAzimuthDeg) +
                ", \"tca_azimuth\": " + Degrees(pass.tcaAzimuthDeg) + ", \"los_azimuth\": " +
                Degrees(pass.losAzimuthDeg) + ", \"norad\": " + std::to_string(set.norad) +
                ", \"element_set_epoch\": \"" + epoch + "\"}\n");
      continue;
    }
    if (pass.elementSet != lastSet) {
      out.Write("satellite " + std::to_string(set.norad) + (set.name.empty() ? "" : " (" + set.name + ")") +
                ", element set of epoch " + epoch + "\n");
      lastSet = pass.elementSet;
    }
    // The pass length is rounded to whole minutes: 754 s is 12.57 min and prints as 13.
    const long minutes = std::lround((pass.los - pass.aos) / 60.0);
    out.Write("AOS " + orbit::UtcText(pass.aos) + " az " + Degrees(pass.aosAzimuthDeg) + "  TCA " +
              orbit::UtcText(pass.tca) + " el " + Degrees(pass.maxElevationDeg) + " az " +
              Degrees(pass.tcaAzimuthDeg) + "  LOS " + orbit::UtcText(pass.los) + " az " +
              Degrees(pass.losAzimuthDeg) + "  (" + std::to_string(minutes) + " min)\n");
  }
  // Only text output says that no pass was found; JSON gives no lines at all.
  if (passes.empty() && !line.json) {
    out.Write("no pass above " + Degrees(line.minElevationDeg) + "° from " + orbit::UtcText(from) + " to " +
              orbit::UtcText(to) + "\n");
  }
  return Finish(out, 0);
}

}  // namespace kvt::archive_cli
