// passes, check and stats: what the archive holds, summed up.

#include <cstdio>

#include "base/utc_time.h"
#include "archive/pass_list.h"
#include "archive_cli/commands.h"
#include "base/number_format.h"
#include "cli/json_text.h"
#include "decoder/channels.h"
#include "limits/limits_file.h"
#include "orbit/received_pass_sky.h"

namespace kvt::archive_cli {
namespace {

// Three archive commands print summaries of the store. ListPasses streams records through a
// PassCollector and prints each pass once it ends; when a station place and a non-empty element
// history exist, it also feeds each record's time to a sky collector, so each pass gets its
// AOS/TCA/LOS geometry and frame counts by elevation band. CheckRecords reads a limits file and
// prints one line for each channel value that crosses a limit. ShowStats prints the store's
// totals. Each command writes text or, with the json option, one JSON object per line, and ends
// through Finish with 0 on success and 2 on a setup or archive error.
std::string Json(const std::string& text) { return cli::JsonString(text, cli::TextBytes::Utf8); }

// Drops the trailing spaces of the fixed channel name, e.g. "Temp   " becomes "Temp"; an all-space
// name gives npos, and npos + 1 wraps to 0, so the name becomes empty.
std::string ChannelName(int channel) {
  std::string name(Channels[channel].Name);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Joins with ", "; in JSON each name is quoted and escaped and the whole is bracketed, so no
// stations gives "[]" in JSON and an empty string in text.
std::string StationList(const std::vector<std::string>& stations, bool json) {
  std::string text;
  for (const std::string& station : stations) {
    if (!text.empty()) text += ", ";
    text += json ? Json(station) : station;
  }
  return json ? "[" + text + "]" : text;
}

// The sky fields of a received pass, each after a ", ".
std::string SkyJson(const orbit::ReceivedPassSky& sky) {
  std::string text;
  // Without a computed pass only max_elevation is written, as null; the times and azimuths are
  // left out rather than nulled.
  if (sky.pass) {
    const orbit::Pass& p = *sky.pass;
    text += ", \"aos\": \"" + orbit::UtcText(p.aos) + "\", \"tca\": \"" + orbit::UtcText(p.tca) + "\", \"los\": \"" +
            orbit::UtcText(p.los) + "\", \"max_elevation\": " + Degrees(p.maxElevationDeg) +
            ", \"aos_azimuth\": " + Degrees(p.aosAzimuthDeg) + ", \"tca_azimuth\": " + Degrees(p.tcaAzimuthDeg) +
            ", \"los_azimuth\": " + Degrees(p.losAzimuthDeg);
  } else {
    text += ", \"max_elevation\": null";
  }
  // One count for each band, in band order, so the array always has kElevationBands entries, zeros
  // included.
  text += ", \"frames_by_elevation\": [";
  for (int band = 0; band < orbit::kElevationBands; ++band) {
    text += (band > 0 ? ", " : "") + std::to_string(sky.framesByElevation[static_cast<std::size_t>(band)]);
  }
  // lowest_elevation is null when the collector holds no such value.
  text += "], \"frames_below_horizon\": " + std::to_string(sky.framesBelowHorizon) + ", \"lowest_elevation\": " +
          (sky.lowestElevationDeg ? Degrees(*sky.lowestElevationDeg) : "null");
  return text;
}

std::string FramesByElevationText(const orbit::ReceivedPassSky& sky) {
  std::string text = "frames by elevation ";
  // Labels are band * 10 degrees, so band 0 reads "0°" and band 3 reads "30°"; the below-horizon
  // count is shown only when it is nonzero.
  for (int band = 0; band < orbit::kElevationBands; ++band) {
    text += " " + std::to_string(band * 10) + "°: " + std::to_string(sky.framesByElevation[static_cast<std::size_t>(band)]);
  }
  if (sky.framesBelowHorizon > 0) text += "  below the horizon: " + std::to_string(sky.framesBelowHorizon);
  return text;
}

std::string SkyText(const orbit::ReceivedPassSky& sky) {
  std::string text = "    sky  ";
  if (sky.pass) {
    const orbit::Pass& p = *sky.pass;
    text += "AOS " + orbit::UtcText(p.aos) + " az " + Degrees(p.aosAzimuthDeg) + "  TCA el " +
            Degrees(p.maxElevationDeg) + " az " + Degrees(p.tcaAzimuthDeg) + "  LOS " + orbit::UtcText(p.los) +
            " az " + Degrees(p.losAzimuthDeg) + "\n";
  } else {
    text += "no pass over the station\n";
  }
  return text + "    " + FramesByElevationText(sky) + "\n";
}

// `sky` is SkyJson's output, which already starts with ", ", so it is spliced straight in before
// the closing brace; an empty string leaves the object without sky fields.
std::string PassJson(const PassSummary& pass, const std::string& sky) {
  const BucketStats& s = pass.stats;
  std::string text = "{\"start\": \"" + IsoTime(s.firstMs) + "\", \"end\": \"" + IsoTime(s.lastMs) +
                     "\", \"records\": " + std::to_string(s.count) + ", \"stations\": " + StationList(pass.stations, true) +
                     ", \"channels\": [";
  for (int c = 0; c < kChannelCount; ++c) {
    if (c > 0) text += ", ";
    // Channels are numbered from 1 in the output, so index 0 prints as channel 1.
    text += "{\"channel\": " + std::to_string(c + 1) + ", \"name\": " + Json(ChannelName(c)) +
            ", \"min\": " + cli::JsonNumber(s.Min(c)) + ", \"mean\": " + cli::JsonNumber(s.Mean(c)) +
            ", \"max\": " + cli::JsonNumber(s.Max(c)) + "}";
  }
  return text + "], \"edac_first\": " + std::to_string(pass.edacFirst) + ", \"edac_last\": " +
         std::to_string(pass.edacLast) + sky + "}\n";
}

// A header line with times, record count, EDAC range and stations, then one line for each channel
// with min, mean and max to two decimals, using the untrimmed channel name and its unit.
std::string PassText(const PassSummary& pass) {
  const BucketStats& s = pass.stats;
  std::string text = IsoTime(s.firstMs) + "  " + IsoTime(s.lastMs) + "  " + std::to_string(s.count) + " records  EDAC " +
                     std::to_string(pass.edacFirst) + ".." + std::to_string(pass.edacLast) + "  " +
                     StationList(pass.stations, false) + "\n";
  for (int c = 0; c < kChannelCount; ++c) {
    text += "    " + std::string(Channels[c].Name) + "  min " + FormatTwoDecimals(s.Min(c), ".") + "  mean " +
            FormatTwoDecimals(s.Mean(c), ".") + "  max " + FormatTwoDecimals(s.Max(c), ".") + " " +
            std::string(Channels[c].Unit) + "\n";
  }
  return text;
}

}  // namespace

// Exit 2 when the station place cannot be read, or when a position was asked for but no element
// history could be built; otherwise passes are listed, with sky data only when both place and
// history exist.
int ListPasses(CommandContext& context) {
  const ArchiveCommandLine& line = context.line;
  // With the station's place and the archive's element sets, each pass's sky.
  std::optional<orbit::ElementHistory> history;
  std::optional<orbit::ReceivedPassSkyCollector> sky;
  std::string placeError;
  // No place with an empty placeError means no place is configured, and the sky part is skipped; a
  // non-empty placeError is a failure and ends with 2.
  if (const std::optional<orbit::Place> place = StationPlaceOf(line, placeError)) {
    std::string error;
    const auto sets = ElementSetsOf(line, &context.store, error);
    if (sets) history = orbit::ElementHistory::Of(*sets, error);
    if (history && !history->Empty()) {
      sky.emplace(*history, *place);
    } else if (line.position) {  // asked for: what is missing is said; the window's place alone asks for nothing
      PrintArchiveError(error);
      return Finish(context.out, 2);
    }
  } else if (!placeError.empty()) {
    PrintArchiveError(placeError);
    return Finish(context.out, 2);
  }
  // The minutes are widened to 64 bits before multiplying, so large gaps do not overflow int; e.g.
  // 30 minutes gives 1,800,000 ms.
  PassCollector passes(static_cast<std::int64_t>(line.gapMinutes) * 60'000);
  orbit::ReceivedPassSky mission;  // the frames of every pass by elevation: what the station needs
  // Runs for each finished pass: closes the sky collector over the pass's first to last record
  // times in seconds, then adds that pass's band counts into the mission totals.
  auto print = [&](const PassSummary& pass) {
    std::string skyText;
    if (sky) {
      const orbit::ReceivedPassSky passSky =
          sky->Finish(pass.stats.firstMs / 1000.0, pass.stats.lastMs / 1000.0);
      skyText = line.json ? SkyJson(passSky) : SkyText(passSky);
      for (int band = 0; band < orbit::kElevationBands; ++band) {
        mission.framesByElevation[static_cast<std::size_t>(band)] +=
            passSky.framesByElevation[static_cast<std::size_t>(band)];
      }
      mission.framesBelowHorizon += passSky.framesBelowHorizon;
    }
    context.out.Write(line.json ? PassJson(pass, skyText) : PassText(pass) + skyText);
    context.out.FlushIfLarge();
  };
  // Each record goes to the pass collector before its time goes to the sky collector, so a record
  // that ends a pass is counted toward the next pass's sky, not the one being printed; false
  // leaves out records without time.
  const std::string error = context.store.ForEachRecord(line.range, false, [&](const ArchivedRecord& record) {
    if (const auto ended = passes.Add(record)) print(*ended);
    if (sky && record.timeMs) sky->AddFrame(*record.timeMs / 1000.0);
    return true;
  });
  // An archive error ends with 2 even after some passes were printed; the pass still open is then
  // not printed.
  if (!error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  // The last pass has no later record to end it, so Finish hands it over here.
  if (const auto last = passes.Finish()) print(*last);
  // Mission totals appear only in text; JSON output stays one object per pass.
  if (sky && !line.json) context.out.Write("all passes  " + FramesByElevationText(mission) + "\n");
  return Finish(context.out, 0);
}

// Exit 2 when the limits file is missing or unreadable or the archive fails, 3 when any red
// crossing was printed, and 0 otherwise, including when every crossing was yellow.
int CheckRecords(CommandContext& context) {
  const ArchiveCommandLine& line = context.line;
  const std::string path = line.limits.value_or(DefaultLimitsPath());
  const LimitsFile file = ReadLimitsFile(path);
  if (!file.found) {
    PrintArchiveError(path + ": no limits file there (see limits.ini in the documentation for an example)");
    return Finish(context.out, 2);
  }
  if (!file.error.empty()) {
    PrintArchiveError(path + ": " + file.error);
    return Finish(context.out, 2);
  }
  const Limits& limits = file.limits;

  // Records without time lie in no range; over the whole mission they are checked too, listed last.
  const bool withoutTime = !line.range.fromMs && !line.range.toMs;
  bool red = false;
  const std::string error = context.store.ForEachRecord(line.range, withoutTime, [&](const ArchivedRecord& record) {
    const TelemetryRecord values = record.Telemetry();
    for (int c = 0; c < kChannelCount; ++c) {
      // CheckLimits gives nothing for a value within its limits; a crossing carries its level and
      // the limit it passed.
      const auto crossing = CheckLimits(limits[c], values.values[c]);
      if (!crossing) continue;
      // Once any channel of any record is red, this stays true and sets the exit code to 3.
      red = red || crossing->level == LimitLevel::Red;
      const std::string level = crossing->level == LimitLevel::Red ? "red" : "yellow";
      // The line in either form shows the value and limit as the same short decimals.
      const std::string value = cli::JsonNumber(values.values[c]);
      const std::string limit = cli::JsonNumber(crossing->limit);
      if (line.json) {
        // Records without time are read only when no range bound is given; they print null in JSON
        // and "-" in text.
        const std::string time = record.timeMs ? "\"" + IsoTime(*record.timeMs) + "\"" : "null";
        context.out.Write("{\"time\": " + time + ", \"channel\": " + std::to_string(c + 1) +
                          ", \"value\": " + value + ", \"level\": \"" + level + "\", \"limit\": " + limit + "}\n");
      } else {
        const std::string time = record.timeMs ? IsoTime(*record.timeMs) : "-";
        context.out.Write(time + "  channel " + std::to_string(c + 1) + " (" + ChannelName(c) + ")  " + value + "  " +
                          level + "  limit " + limit + "\n");
      }
    }
    context.out.FlushIfLarge();
    return true;
  });
  if (!error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  return Finish(context.out, red ? 3 : 0);
}

int ShowStats(CommandContext& context) {
  ArchiveStats stats;
  // A failing Stats call ends with 2 before anything is printed.
  if (const std::string error = context.store.Stats(stats); !error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  // A missing first or last time prints null in JSON and "-" in text; a present one is quoted only
  // in JSON.
  auto time = [&](const std::optional<std::int64_t>& ms, bool json) -> std::string {
    if (!ms) return json ? "null" : "-";
    return json ? "\"" + IsoTime(*ms) + "\"" : IsoTime(*ms);
  };
  if (context.line.json) {
    context.out.Write("{\"archive\": " + Json(context.store.Path()) + ", \"records\": " + std::to_string(stats.records) +
                      ", \"receptions\": " + std::to_string(stats.receptions) + ", \"stations\": " +
                      std::to_string(stats.stations) + ", \"passes\": " + std::to_string(stats.passes) +
                      ", \"first\": " + time(stats.firstMs, true) + ", \"last\": " + time(stats.lastMs, true) +
                      ", \"records_without_time\": " + std::to_string(stats.recordsWithoutTime) +
                      ", \"file_bytes\": " + std::to_string(stats.fileBytes) + "}\n");
  } else {
    context.out.Write("archive:              " + context.store.Path() + "\n" +
                      "records:              " + std::to_string(stats.records) + "\n" +
                      "receptions:           " + std::to_string(stats.receptions) + "\n" +
                      "stations:             " + std::to_string(stats.stations) + "\n" +
                      "passes:               " + std::to_string(stats.passes) + "\n" +
                      "first:                " + time(stats.firstMs, false) + "\n" +
                      "last:                 " + time(stats.lastMs, false) + "\n" +
                      "records without time: " + std::to_string(stats.recordsWithoutTime) + "\n" +
                      "file size:            " + std::to_string(stats.fileBytes) + " bytes\n");
  }
  return Finish(context.out, 0);
}

}  // namespace kvt::archive_cli
