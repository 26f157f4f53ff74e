// zevorin-kvt-archive (and zevorin-kvt-decode --archive) run as programs on
// small logs, as a user would.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "base/utc_time.h"
#include "archive_fixtures.h"
#include "cli/program_run.h"
#include "decoder/station_log.h"
#include "support/kiss_server.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using archivetest::kJan2024;
using archivetest::MakePass;
using clitest::ProgramRun;
using clitest::RunDecoder;
using clitest::FileHoldsWithin;
using clitest::RunOptions;
using fixtures::TempFolder;
using nlohmann::json;

// Prepends "--archive <folder>/a.sqlite", so every command of one test works on the same archive.
// The program runs with the folder as its working directory, so bare log names such as "a.kss" are
// found there; the options pass straight through.
ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), options);
}

// One JSON value per output line, as the programs write with --json or export. json::parse throws
// on an empty or malformed line, so a stray blank line fails the test.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The decoder's record objects of a log, each with its time, without slot and timestamp.
std::vector<json> DecodedRecords(const TempFolder& folder, const std::string& log, const std::string& station) {
  // Runs the decoder and reshapes each record into the form export prints: "slot" and "timestamp"
  // go, "time" holds the ISO time or null, and "stations" holds the one given station. Only the
  // first output line is read, as its "records" array holds the whole log.
  const ProgramRun run = RunDecoder({"--json", "--no-reports", log}, folder.Path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<json> records;
  const std::vector<json> lines = JsonLines(run.out);
  // Taken by value, so erasing keys leaves the parsed lines untouched.
  for (json record : lines.at(0)["records"]) {
    // An empty optional, an unreadable timestamp, becomes a null time, as export prints a record
    // without time.
    const auto ms = ReceptionMilliseconds(record["timestamp"].get<std::string>());
    record.erase("slot");
    record.erase("timestamp");
    record["time"] = ms ? json(IsoTime(*ms)) : json(nullptr);
    record["stations"] = json::array({station});
    records.push_back(record);
  }
  return records;
}

void WriteLog(const TempFolder& folder, const std::string& name, const std::vector<std::uint8_t>& log) {
  folder.Write(name, log);
}

// ---- add, export ------------------------------------------------------------

TEST(ArchiveProgram, ExportGivesTheDecodersRecordsWithTheirTimes) {
  TempFolder folder;
  // The sample log plus three generated ones, so the export must interleave several sources.
  std::vector<std::string> logs{KVT_SAMPLES "/pass.kss"};
  for (const std::uint64_t seed : {3u, 11u, 29u}) {
    const std::string name = "random" + std::to_string(seed) + ".kss";
    // Each seed gives its own log: seed 11 gives 51 records from a start 11 days after kJan2024,
    // so the generated passes never share a time.
    WriteLog(folder, name, MakePass(seed, 40 + static_cast<int>(seed), kJan2024 + static_cast<std::int64_t>(seed) * 86'400'000).log);
    logs.push_back(folder.File(name));
  }
  std::vector<json> expected;
  for (const std::string& log : logs) {
    // Each log goes in by its own add run, while the expected records come from the decoder's
    // output for the same log.
    const ProgramRun add = Archive(folder, {"add", "--station", "DL1ABC", log});
    ASSERT_EQ(add.exitStatus, 0) << add.err;
    for (const json& record : DecodedRecords(folder, log, "DL1ABC")) expected.push_back(record);
  }
  // Export orders records by time. ISO texts of one fixed width sort like the times, and the
  // stable sort keeps the decoder's order among equal times. get<std::string> throws on a null
  // time, so every record here needs one.
  std::ranges::stable_sort(expected, {}, [](const json& r) { return r["time"].get<std::string>(); });

  const ProgramRun run = Archive(folder, {"export", "--format", "json"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<json> exported = JsonLines(run.out);
  ASSERT_EQ(exported.size(), expected.size());
  // Compared one by one, so a failure names the index of the first differing record.
  for (std::size_t i = 0; i < exported.size(); ++i) EXPECT_EQ(exported[i], expected[i]) << i;
  // The decoder's key order and value texts, "time" first and "stations" last.
  EXPECT_TRUE(run.out.starts_with(R"({"time": "2008-03-29T14:20:04.902Z", "edac": 718, "status_low": 1, )"
                                  R"("status_high": 73, "values": [12.08, 363.3, )"))
      << run.out.substr(0, 200);
}

TEST(ArchiveProgram, TwoStationsOfOnePassGiveEachRecordOnceWithBoth) {
  TempFolder folder;
  // b.kss is made with the extra argument 1000, so its copies of the same 30 frames come at other
  // times; the times expected below are a.kss's.
  WriteLog(folder, "a.kss", MakePass(5, 30, kJan2024).log);
  WriteLog(folder, "b.kss", MakePass(5, 30, kJan2024, 1000).log);
  // b.kss goes in first under one station, then a.kss under another, whose every frame the archive
  // already has from the first.
  ASSERT_EQ(Archive(folder, {"add", "--station", "OK1A", "b.kss"}).exitStatus, 0);
  const ProgramRun second = Archive(folder, {"add", "--station", "DL2B", "a.kss"});
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  // The counts are new records, frames merged into a record another station heard, and frames this
  // source had given before.
  EXPECT_EQ(second.out, "a.kss: 0 new records, 30 heard by another station too, 0 there already\n");

  const std::vector<json> records = JsonLines(Archive(folder, {"export"}).out);
  ASSERT_EQ(records.size(), 30u);
  // Regenerating the pass with the same arguments recreates a.kss's times.
  const std::vector<std::int64_t> times = MakePass(5, 30, kJan2024).times;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]["time"], IsoTime(times[i]));  // the earlier station's time
    // The stations stay in the order they were added, though the record's time moved to the second
    // station's earlier copy.
    EXPECT_EQ(records[i]["stations"], json::array({"OK1A", "DL2B"}));
  }
  // One record per frame, but one reception per station and frame: 30 records, 60 receptions.
  const json stats = JsonLines(Archive(folder, {"stats", "--json"}).out).at(0);
  EXPECT_EQ(stats["records"], 30);
  EXPECT_EQ(stats["receptions"], 60);
  EXPECT_EQ(stats["stations"], 2);
  EXPECT_EQ(stats["passes"], 1);
}

TEST(ArchiveProgram, AddingTwiceChangesNothing) {
  TempFolder folder;
  WriteLog(folder, "a.kss", MakePass(7, 25, kJan2024).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", "a.kss"}).exitStatus, 0);
  // Snapshots after the first add, to compare with the state after the repeat.
  const std::string exported = Archive(folder, {"export"}).out;
  const std::string stats = Archive(folder, {"stats", "--json"}).out;

  // From another folder, by another name of the same file: still the same source.
  const ProgramRun again = clitest::RunProgram(KVT_ARCHIVE_PROGRAM,
                                               {"--archive", "a.sqlite", "add", "--station", "A", "./../" +
                                                std::filesystem::path(folder.Path()).filename().string() + "/a.kss"},
                                               folder.Path());
  // The repeat names the log as "./../<folder>/a.kss" from inside the folder, another text for the
  // same file, with "a.sqlite" relative to the working directory. The archive still recognizes the
  // source, so all 25 frames are known.
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  // ends_with, because the line begins with the path as it was typed.
  EXPECT_TRUE(again.out.ends_with(": 0 new records, 0 heard by another station too, 25 there already\n")) << again.out;
  // Neither the records nor the number of receptions may change.
  EXPECT_EQ(Archive(folder, {"export"}).out, exported);
  EXPECT_EQ(JsonLines(Archive(folder, {"stats", "--json"}).out).at(0)["receptions"],
            JsonLines(stats).at(0)["receptions"]);
}

TEST(ArchiveProgram, DecodeWithArchiveAddsWhatAddWould) {
  TempFolder folder;
  WriteLog(folder, "a.kss", MakePass(9, 20, kJan2024).log);
  // A settings file beside the log. Per the final check, its text without the CRLF becomes the
  // station the decoder archives under.
  folder.Write("varkvt.ini", "DL9XYZ\r\n");
  // The decoder archives while it decodes; the add that follows must find nothing left to add.
  const ProgramRun decode = RunDecoder({"--no-reports", "--archive=" + folder.File("a.sqlite"), "a.kss"}, folder.Path());
  ASSERT_EQ(decode.exitStatus, 0) << decode.err;
  const ProgramRun add = Archive(folder, {"add", "a.kss"});  // the comment as the station, as the decoder
  EXPECT_EQ(add.out, "a.kss: 0 new records, 0 heard by another station too, 20 there already\n");
  // The export equals the decoder's records under that station, so both paths store the same
  // thing.
  EXPECT_EQ(JsonLines(Archive(folder, {"export"}).out), DecodedRecords(folder, "a.kss", "DL9XYZ"));
}

// An export's frame as a line: the time, '|', the frame in hexadecimal.
std::string ExportLine(const std::string& time, const std::vector<std::uint8_t>& ax25) {
  // Writes each byte as two uppercase hex digits, high nibble first: bytes {0x0A, 0xFF} with time
  // "t" give "t|0AFF\r\n".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = time + "|";
  for (const std::uint8_t b : ax25) line += std::string{kHex[b >> 4], kHex[b & 15]};
  return line + "\r\n";
}

TEST(ArchiveProgram, ImportAddsAnExportsTelemetryOnce) {
  TempFolder folder;
  const std::vector<std::uint8_t> other = logmaker::DataFrameBody("APRS", 0, "QX2DE", 0, logmaker::AsBytes(">hi"));
  // A header line, two telemetry frames (one time with a space, one ISO time with milliseconds), a
  // non-telemetry frame (DataFrameBody's bytes without the first) and a line without '|'. The
  // expected counts show the header is not counted among the lines not read.
  folder.Write("frames.csv",
               "timestamp|frame\r\n" +
                   ExportLine("2024-01-01 00:00:05", logmaker::TelemetryAx25(archivetest::PayloadNumber(1))) +
                   ExportLine("2024-01-01T00:00:09.250Z", logmaker::TelemetryAx25(archivetest::PayloadNumber(2))) +
                   ExportLine("2024-01-01 00:00:10", std::vector<std::uint8_t>(other.begin() + 1, other.end())) +
                   "not a line\r\n");
  const ProgramRun first = Archive(folder, {"import", "--station", "SatNOGS", "frames.csv"});
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.out, "frames.csv: 2 new records, 0 heard by another station too, 0 there already, 1 other frames, "
                       "1 lines not read\n");
  // The same file again: both telemetry frames are known.
  const ProgramRun again = Archive(folder, {"import", "--station", "SatNOGS", "frames.csv"});
  EXPECT_NE(again.out.find(": 0 new records, 0 heard by another station too, 2 there already"), std::string::npos)
      << again.out;

  const std::vector<json> records = JsonLines(Archive(folder, {"export"}).out);
  ASSERT_EQ(records.size(), 2u);
  // The second record keeps the 250 ms of its ISO time.
  EXPECT_EQ(records[1]["time"], "2024-01-01T00:00:09.250Z");
  EXPECT_EQ(records[1]["stations"], json::array({"SatNOGS"}));
  // A missing input file fails with exit status 2 rather than importing nothing.
  EXPECT_EQ(Archive(folder, {"import", "missing.csv"}).exitStatus, 2);
}

// Today's database exports name the observer of each copy: two stations'
// copies of one frame a second apart are one record heard by both, in the
// line form and in the API's JSON alike.
TEST(ArchiveProgram, ImportKeepsEveryObserverOfAFrame) {
  // hex is the frame alone: ExportLine("") gives "|HEX\r\n", substr(1) drops the '|', and the
  // resize drops the CRLF.
  const std::vector<std::uint8_t> frame = logmaker::TelemetryAx25(archivetest::PayloadNumber(1));
  std::string hex = ExportLine("", frame).substr(1);
  hex.resize(hex.size() - 2);
  // In the line form, 19 is the length of "2024-01-01 00:00:06" and 1 that of '|', so the
  // insertion lands right after the hex: "time|hex||observer\r\n", with an empty observation
  // field. Both forms carry one frame at 00:00:06 and at 00:00:05 from two observers, and no
  // --station is given.
  const struct {
    const char* name;
    std::string text;
  } exports[] = {
      {"frames.csv", ExportLine("2024-01-01 00:00:06", frame).insert(19 + 1 + hex.size(), "||DL9XYZ-JO62") +
                         ExportLine("2024-01-01 00:00:05", frame).insert(19 + 1 + hex.size(), "||SONIKS: Station_22")},
      {"frames.json", "[{\"timestamp\": \"2024-01-01T00:00:06Z\", \"frame\": \"" + hex +
                          "\", \"observer\": \"DL9XYZ-JO62\"}, {\"timestamp\": \"2024-01-01T00:00:05.000Z\", "
                          "\"frame\": \"" + hex + "\", \"observer\": \"SONIKS: Station_22\"}]"},
  };
  // Each form gets a fresh folder and so a fresh archive.
  for (const auto& file : exports) {
    SCOPED_TRACE(file.name);
    TempFolder folder;
    folder.Write(file.name, file.text);
    const ProgramRun run = Archive(folder, {"import", file.name});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<json> records = JsonLines(Archive(folder, {"export"}).out);
    ASSERT_EQ(records.size(), 1u);
    // The record takes the earlier copy's time.
    EXPECT_EQ(records[0]["time"], "2024-01-01T00:00:05.000Z");
    std::vector<std::string> stations = records[0]["stations"];
    // Sorted, since only the set of stations is asserted, not their order.
    std::sort(stations.begin(), stations.end());
    EXPECT_EQ(stations, (std::vector<std::string>{"DL9XYZ-JO62", "SONIKS: Station_22"}));
  }
}

// time|frame|observation|observer: the observation is no station; the
// source of the reception keeps it.
TEST(ArchiveProgram, ImportKeepsTheObservationInTheSource) {
  TempFolder folder;
  std::string line = ExportLine("2024-01-01 00:00:05", logmaker::TelemetryAx25(archivetest::PayloadNumber(1)));
  // Inserted before the CRLF, giving "time|hex|9123457|\r\n": an observation field and an empty
  // observer, so --station names the station.
  folder.Write("frames.csv", line.insert(line.size() - 2, "|9123457|"));
  ASSERT_EQ(Archive(folder, {"import", "--station", "SatNOGS", "frames.csv"}).exitStatus, 0);
  const std::vector<json> records = JsonLines(Archive(folder, {"export"}).out);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["stations"], json::array({"SatNOGS"}));

  // The observation appears in no export, so the source table is read straight from the SQLite
  // file, read-only, from its first and here only row.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(folder.File("a.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT text FROM source", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  const std::string source = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // The source text starts with "export " and ends with the observation number.
  EXPECT_TRUE(source.starts_with("export ") && source.ends_with(" observation 9123457")) << source;
}

TEST(ArchiveProgram, CsvAndInfluxCarryTheSameRecords) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  const std::string csv = Archive(folder, {"export", "--format", "csv"}).out;
  // The report's CSV table, with the station in the "Call" column.
  std::string report = fixtures::ReadFile(KVT_SAMPLES "/pass.csv");
  // The expected CSV is built from the report. The header is copied as it is, since withStation is
  // still empty then. On each later line the first ",," becomes ",A,", filling the empty Call
  // field, which presumes that field is the first empty one.
  std::string withStation;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (!withStation.empty() && line.find(",,") != std::string::npos) line.replace(line.find(",,"), 2, ",A,");
    withStation += line + "\n";
  }
  // The archive's CSV must equal the report's table byte for byte once the station is filled in.
  EXPECT_EQ(csv, withStation);

  const std::string influx = Archive(folder, {"export", "--format", "influx"}).out;
  // One influx line per record; the sample has 120 records.
  EXPECT_EQ(std::ranges::count(influx, '\n'), 120);
  EXPECT_TRUE(influx.starts_with("zevorin_kvt,station=A battery_bus_v=12.079999999999998,")) << influx.substr(0, 100);
}

TEST(ArchiveProgram, LiveReceptionAddsEachRecordAsItComes) {
  TempFolder folder;
  // A local server the decoder connects to with --live; the test sends the modem stream through
  // it.
  fixtures::KissServer server;
  const Payload first = archivetest::PayloadNumber(1);
  const Payload second = archivetest::PayloadNumber(2);
  // Two telemetry frames, each after its own modem time, 4000 ms apart.
  const std::vector<std::uint8_t> stream =
      logmaker::Join({logmaker::ModemTime(kJan2024), logmaker::ModemFrame(0x00, logmaker::TelemetryAx25(first)),
                      logmaker::ModemTime(kJan2024 + 4000), logmaker::ModemFrame(0x00, logmaker::TelemetryAx25(second))});
  RunOptions options;
  bool addedWhileRunning = false;
  // Runs while the decoder runs, given its process id. It accepts the connection, sends the
  // stream, and polls the archive every 10 ms, at most 400 times, until another program can export
  // both records. That shows they were committed during reception. SIGINT then ends the decoder.
  options.whileRunning = [&](pid_t program) {
    ASSERT_TRUE(server.Accept());
    server.Send(stream);
    // Committed within about a second, while the reception goes on.
    for (int i = 0; i < 400 && !addedWhileRunning; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      addedWhileRunning = JsonLines(Archive(folder, {"export"}).out).size() == 2;
    }
    ::kill(program, SIGINT);
  };
  const ProgramRun live = RunDecoder({"--live", "127.0.0.1:" + std::to_string(server.Port()), "--comment", "QX1AB",
                                      "--archive=" + folder.File("a.sqlite")},
                                     folder.Path(), options);
  // An interrupt ends live reception normally, with exit status 0.
  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_TRUE(addedWhileRunning);
  const std::vector<json> records = JsonLines(Archive(folder, {"export"}).out);
  ASSERT_EQ(records.size(), 2u);
  // Each record takes the modem time sent before it: kJan2024, then 4000 ms later.
  EXPECT_EQ(records[0]["time"], "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(records[1]["time"], "2024-01-01T00:00:04.000Z");
  EXPECT_EQ(records[1]["stations"], json::array({"QX1AB"}));
}

// ---- passes, points, check ---------------------------------------------------

TEST(ArchiveProgram, PassesAreRecordsCloserThanTheGap) {
  TempFolder folder;
  WriteLog(folder, "p1.kss", MakePass(1, 20, kJan2024).log);
  // The second pass starts 20 minutes after the first.
  WriteLog(folder, "p2.kss", MakePass(2, 20, kJan2024 + 20 * 60'000).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", "p1.kss", "p2.kss"}).exitStatus, 0);

  const std::vector<json> passes = JsonLines(Archive(folder, {"passes", "--json"}).out);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0]["start"], IsoTime(MakePass(1, 20, kJan2024).times.front()));
  EXPECT_EQ(passes[0]["end"], IsoTime(MakePass(1, 20, kJan2024).times.back()));
  EXPECT_EQ(passes[0]["records"], 20);
  EXPECT_EQ(passes[0]["stations"], json::array({"A"}));
  // One summary per channel, seven in all, each with min and mean among others.
  EXPECT_EQ(passes[0]["channels"].size(), 7u);
  EXPECT_LE(passes[0]["channels"][0]["min"].get<double>(), passes[0]["channels"][0]["mean"].get<double>());
  EXPECT_TRUE(passes[1].contains("edac_first") && passes[1].contains("edac_last"));

  // With --gap 30 the two passes are close enough to be one; with the default gap, as above, they
  // are two.
  EXPECT_EQ(JsonLines(Archive(folder, {"passes", "--json", "--gap", "30"}).out).size(), 1u);
  // From 00:10 on, only the second pass is listed.
  EXPECT_EQ(JsonLines(Archive(folder, {"passes", "--json", "--from", "2024-01-01T00:10"}).out).size(), 1u);
  // stats counts passes with the default gap, as the plain passes command does.
  EXPECT_EQ(JsonLines(Archive(folder, {"stats", "--json"}).out).at(0)["passes"], 2);
}

TEST(ArchiveProgram, PointsReduceEachChannelToAtMostNStretches) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);

  // Ten points over 120 records gives at most ten spans, each limited to channel 3 by --channel,
  // with min never above max.
  const std::vector<json> spans = JsonLines(Archive(folder, {"export", "--points", "10", "--channel", "3"}).out);
  ASSERT_LE(spans.size(), 10u);
  int count = 0;
  for (const json& span : spans) {
    count += span["count"].get<int>();
    ASSERT_EQ(span["channels"].size(), 1u);
    EXPECT_EQ(span["channels"][0]["channel"], 3);
    EXPECT_LE(span["channels"][0]["min"].get<double>(), span["channels"][0]["max"].get<double>());
  }
  // The span counts add up to every record, and the first span starts at the first record's time.
  EXPECT_EQ(count, 120);
  EXPECT_EQ(spans.front()["from"], "2008-03-29T14:20:04.902Z");

  // No more records than points: the records themselves.
  EXPECT_EQ(Archive(folder, {"export", "--points", "120"}).out, Archive(folder, {"export"}).out);
  const std::string csv = Archive(folder, {"export", "--points", "5", "--format", "csv"}).out;
  // The CSV of spans has From, To and Count columns, then per-channel statistics named by the
  // channel's label.
  EXPECT_TRUE(csv.starts_with("From,To,Count,+10V Battery Bus min,")) << csv;
}

TEST(ArchiveProgram, CheckExitsThreeOnARedLimit) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  // Battery bus 12.08 .. 12.37 V in the sample.
  folder.Write("yellow.ini", "[channel.1]\nyellow_high = 12.3\n");
  // red_high 12.35 lies below the sample's top value, so some record is red; bad.ini names channel
  // 9, outside 1 to 7.
  folder.Write("red.ini", "[channel.1]\nyellow_high = 12.3\nred_high = 12.35\n");
  folder.Write("bad.ini", "[channel.9]\n");

  // Yellow only: the crossing is listed, but exit status stays 0; 12.3275 is a value above the
  // yellow limit 12.3.
  const ProgramRun yellow = Archive(folder, {"check", "--limits", "yellow.ini"});
  EXPECT_EQ(yellow.exitStatus, 0) << yellow.err;
  EXPECT_NE(yellow.out.find("  channel 1 (+10V Battery Bus)  12.3275  yellow  limit 12.3\n"),
            std::string::npos)
      << yellow.out;

  const ProgramRun red = Archive(folder, {"check", "--limits", "red.ini", "--json"});
  // A red crossing gives exit status 3, and the JSON line carries its level and limit.
  EXPECT_EQ(red.exitStatus, 3);
  bool sawRed = false;
  for (const json& line : JsonLines(red.out)) sawRed = sawRed || (line["level"] == "red" && line["limit"] == 12.35);
  EXPECT_TRUE(sawRed) << red.out;

  // A bad or missing limits file gives exit status 2, apart from the 3 of a red limit.
  EXPECT_EQ(Archive(folder, {"check", "--limits", "bad.ini"}).exitStatus, 2);
  EXPECT_EQ(Archive(folder, {"check", "--limits", "missing.ini"}).exitStatus, 2);
  // The shipped example reads.
  EXPECT_NE(Archive(folder, {"check", "--limits", KVT_DATA "/limits.ini"}).exitStatus, 2);
}

TEST(ArchiveProgram, CheckTakesALimitsFileWholeOrNotAtAll) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  // Over 1 MiB of comments, then a red limit the sample crosses: read in part, it was red_high = 1.
  const std::string limit = "\n[channel.1]\nred_high = 13.5\n";
  // Comment lines of 80 bytes each ("; ", 77 dashes, newline), repeated past 1 MiB.
  std::string big;
  while (big.size() < (1 << 20)) big += "; " + std::string(77, '-') + "\n";
  // limit.find("3.5") is 25, so the comments are cut to 1,048,576 − 25 = 1,048,551 bytes and the
  // 29-byte limit is appended. That makes 1,048,580 bytes, whose first 1,048,576 end with
  // "red_high = 1".
  big = big.substr(0, (1 << 20) - limit.find("3.5")) + limit;
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {{"big.ini", big, "big.ini: larger than 1 MiB (" + std::to_string(big.size()) + " bytes), so not read"},
               {"nan.ini", "[channel.1]\nred_high = nan\n", "nan.ini: line 2: 'nan' is no number"},
               {"inf.ini", "[channel.1]\nred_low = -inf\n", "inf.ini: line 2: '-inf' is no number"},
               {"order.ini", "[channel.1]\nred_low = 14\nred_high = 13.5\n",
                "order.ini: line 3: [channel.1] red_low (14, line 2) is above red_high (13.5)"},
               {"twice.ini", "[channel.1]\nred_high = 13.5\nred_high = 1\n",
                "twice.ini: line 3: red_high of [channel.1] is given twice (first on line 2)"}};
  // Each bad file must give exit status 2, print nothing on stdout, and name its problem and line
  // on stderr.
  for (const auto& c : cases) {
    folder.Write(c.name, c.text);
    const ProgramRun run = Archive(folder, {"check", "--limits", c.name, "--json"});
    EXPECT_EQ(run.exitStatus, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // A byte order mark, as some editors write: taken.
  folder.Write("bom.ini", "\xEF\xBB\xBF[channel.1]\nred_high = 12.35\n");
  // A UTF-8 byte order mark before the first section is accepted, and the red limit 12.35 then
  // gives exit status 3.
  EXPECT_EQ(Archive(folder, {"check", "--limits", "bom.ini"}).exitStatus, 3);
}

TEST(ArchiveProgram, CheckListsRecordsWithoutTimeToo) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  // Battery bus 12.62, 12.6425, 12.665 V, with no timestamp frame before them.
  logmaker::Bytes untimed;
  // Three telemetry frames framed with no timestamp frame at all, so the archive stores them off
  // the timeline.
  for (int n = 200; n < 203; ++n) {
    const logmaker::Bytes frame = logmaker::Framed(logmaker::TelemetryFrameBody(archivetest::PayloadNumber(n)));
    untimed.insert(untimed.end(), frame.begin(), frame.end());
  }
  WriteLog(folder, "untimed.kss", untimed);
  ASSERT_EQ(Archive(folder, {"add", "--station", "B", "untimed.kss"}).exitStatus, 0);
  folder.Write("limits.ini", "[channel.1]\nred_high = 12.6\n");  // above the whole sample

  // Only the three untimed records cross 12.6, so exactly three lines are listed and the exit
  // status is 3.
  const ProgramRun text = Archive(folder, {"check", "--limits", "limits.ini"});
  EXPECT_EQ(text.exitStatus, 3) << text.err;
  std::istringstream lines(text.out);
  int listed = 0;
  for (std::string line; std::getline(lines, line); ++listed) {
    // A record without time is listed with "-" where its time would be.
    EXPECT_TRUE(line.starts_with("-  channel 1 (+10V Battery Bus)  12.6") && line.ends_with("  red  limit 12.6")) << line;
  }
  EXPECT_EQ(listed, 3) << text.out;

  const std::vector<json> records = JsonLines(Archive(folder, {"check", "--limits", "limits.ini", "--json"}).out);
  ASSERT_EQ(records.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(records[n]["time"].is_null());
    EXPECT_EQ(records[n]["channel"], 1);
    // The expected values step by 0.0225 V from 12.62.
    EXPECT_DOUBLE_EQ(records[n]["value"].get<double>(), 12.62 + n * 0.0225);
    EXPECT_EQ(records[n]["level"], "red");
    EXPECT_EQ(records[n]["limit"], 12.6);
  }
  // A time range holds no record without time.
  EXPECT_EQ(Archive(folder, {"check", "--limits", "limits.ini", "--from", "2000-01-01"}).exitStatus, 0);
}

// The numbers of a JSON text, strings left out, as they are written.
std::vector<std::string> JsonNumbers(const std::string& text) {
  // Replaces each JSON string, escapes included, by "" so that digits in times and names are not
  // taken for numbers, then collects the remaining number tokens. {"time": "2024-01-01T00:00:05Z",
  // "edac": 718} becomes {"": "", "": 718} and gives ["718"].
  static const std::regex kString(R"("(?:[^"\\]|\\.)*")");
  static const std::regex kNumber(R"(-?[0-9][0-9.eE+-]*)");
  const std::string bare = std::regex_replace(text, kString, "\"\"");
  std::vector<std::string> numbers;
  for (auto it = std::sregex_iterator(bare.begin(), bare.end(), kNumber); it != std::sregex_iterator(); ++it)
    numbers.push_back(it->str());
  return numbers;
}

// Significant digits of a number as written: the exponent is cut off, sign and point are dropped,
// and leading zeros are skipped. "0.0225" becomes "00225" and counts 3, "12.079999999999998"
// counts 17, "-1e-7" counts 1, and a zero counts 1.
int SignificantDigits(std::string number) {
  number = number.substr(0, number.find_first_of("eE"));
  std::erase_if(number, [](char ch) { return ch == '-' || ch == '.'; });
  const auto first = number.find_first_not_of('0');
  return first == std::string::npos ? 1 : static_cast<int>(number.size() - first);
}

TEST(ArchiveProgram, EveryJsonNumberIsAShortDecimal) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  // Limits chosen so that check lists many values, one of them a red_low written with an exponent.
  folder.Write("limits.ini", "[channel.1]\nyellow_high = 12.1\n[channel.3]\nred_low = -1e-7\nyellow_low = 0.1\n");
  const std::vector<std::vector<std::string>> commands{{"export"},
                                                       {"export", "--points", "7"},
                                                       {"passes", "--json"},
                                                       {"check", "--limits", "limits.ini", "--json"}};
  for (const auto& command : commands) {
    const ProgramRun run = Archive(folder, command);
    // Exit status 3 from check is expected here; only 2, a failure, is not.
    ASSERT_NE(run.exitStatus, 2) << run.err;
    const std::vector<std::string> numbers = JsonNumbers(run.out);
    // More than 20 numbers per command, so the bound below cannot pass on a near-empty output.
    EXPECT_GT(numbers.size(), 20u) << command.at(0);
    for (const std::string& number : numbers) EXPECT_LE(SignificantDigits(number), 10) << command.at(0) << ": " << number;
  }
}

// ---- Failures ----------------------------------------------------------------

TEST(ArchiveProgram, AFileThatIsNoArchiveIsLeftAlone) {
  TempFolder folder;
  // A file that is not SQLite at all stands where the archive should be.
  folder.Write("a.sqlite", "my notes\n");
  WriteLog(folder, "a.kss", MakePass(1, 5, kJan2024).log);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"add", "a.kss"}, std::vector<std::string>{"stats"}}) {
    const ProgramRun run = Archive(folder, command);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "zevorin-kvt-archive: " + folder.File("a.sqlite") +
                           ": the archive is damaged or no SQLite file; it was left as it is\n");
  }
  // Neither the writing add nor the reading stats changed a byte of it.
  EXPECT_EQ(folder.Read("a.sqlite"), "my notes\n");
}

TEST(ArchiveProgram, AFullDiskLeavesTheArchiveAsItWas) {
  TempFolder folder;
  WriteLog(folder, "small.kss", MakePass(1, 5, kJan2024).log);
  // 20,000 records, far more than fit under the file size limit below.
  WriteLog(folder, "big.kss", MakePass(2, 20000, kJan2024 + 86'400'000).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", "small.kss"}).exitStatus, 0);
  const std::string before = Archive(folder, {"export"}).out;

  RunOptions limited;
  // A 256 KiB limit on the size of files the program may write.
  limited.fileSizeLimit = 256 * 1024;
  const ProgramRun full = Archive(folder, {"add", "--station", "A", "big.kss"}, limited);
  EXPECT_EQ(full.exitStatus, 2);
  // The failure gives exit status 2 and a message saying the archive is as it was before these
  // records.
  EXPECT_NE(full.err.find("as it was before these records"), std::string::npos) << full.err;
  // The archive still exports exactly what it held before the failed add.
  EXPECT_EQ(Archive(folder, {"export"}).out, before);
  // Without the limit the same add succeeds, so the failed run left nothing behind that blocks a
  // later one.
  EXPECT_EQ(Archive(folder, {"add", "--station", "A", "big.kss"}).exitStatus, 0);
}

TEST(ArchiveProgram, AStopSignalLeavesTheArchiveAsItWas) {
  TempFolder folder;
  WriteLog(folder, "small.kss", MakePass(1, 5, kJan2024).log);
  // 600,000 records, so the add lasts long enough for the signal to arrive midway.
  WriteLog(folder, "big.kss", MakePass(2, 600'000, kJan2024 + 86'400'000).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "A", "small.kss"}).exitStatus, 0);
  const std::string before = Archive(folder, {"export"}).out;

  RunOptions stopped;
  // stdout goes to a file so that the callback can watch for the small log's summary line while
  // the program runs.
  stopped.stdoutPath = folder.File("out.txt");
  stopped.whileRunning = [&](pid_t program) {
    // Once the small log is in: the big one is being added.
    EXPECT_TRUE(FileHoldsWithin(stopped.stdoutPath, "small.kss:", std::chrono::seconds(60)));
    ::kill(program, SIGTERM);
  };
  const ProgramRun run = Archive(folder, {"add", "--station", "A", "small.kss", "big.kss"}, stopped);
  // Ending by SIGTERM shows as 128 plus the signal number.
  EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << folder.Read("out.txt") << run.err;
  // Nothing of the stopped run remains: the small log was already archived, and none of the big
  // log's records were kept.
  EXPECT_EQ(Archive(folder, {"export"}).out, before);
}

TEST(ArchiveProgram, ReadingNeedsAnArchiveThere) {
  TempFolder folder;
  // stats on a path where no file exists.
  const ProgramRun run = Archive(folder, {"stats"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("no archive there yet"), std::string::npos) << run.err;
  // A reading command must not create the archive.
  EXPECT_FALSE(folder.Has("a.sqlite"));
}

TEST(ArchiveProgram, UsageErrorsExitTwo) {
  TempFolder folder;
  // Each case pairs arguments with a part of the message expected on stderr.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {{{}, "no command given"},
               {{"frobnicate"}, "unknown command 'frobnicate'"},
               {{"add"}, "'add' needs at least one LOG"},
               {{"stats", "--points", "5"}, "'stats' takes no option '--points'"},
               {{"export", "--from", "2024-13-01"}, "'--from' needs a time"},
               {{"export", "--channel", "8"}, "'--channel' needs a channel number from 1 to 7"},
               {{"export", "--points", "5", "--format", "influx"}, "not influx"},
               {{"export", "--from", "2024-01-02", "--to", "2024-01-01"}, "'--from' must come before '--to'"}};
  // Every usage error exits 2 with its message.
  for (const auto& c : cases) {
    const ProgramRun run = Archive(folder, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // None of the cases, even those whose commands would write, created the archive file.
  EXPECT_FALSE(folder.Has("a.sqlite"));
}

}  // namespace
}  // namespace kvt
