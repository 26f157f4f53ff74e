// zevorin-kvt-decode --import EXPORT LOG as a user runs it: a frame export
// of a telemetry database becomes a log of our own, decoded as any log.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/program_run.h"
#include "decoder/station_log.h"
#include "support/case_names.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt::clitest {
namespace {

using fixtures::PrintTo;
using fixtures::TempFolder;
using logmaker::Bytes;

constexpr std::int64_t kPassStart = 1709967903000;  // 2024-03-09 07:05:03 UTC

// A frame as it was heard and as an export lists it.
struct Heard {
  std::int64_t ms;
  Bytes ax25;  // without the KISS command byte
};

Bytes WithoutCommandByte(const Bytes& body) { return Bytes(body.begin() + 1, body.end()); }

Bytes TelemetryAx25(int edac, std::array<std::uint8_t, 7> raw, std::uint8_t statusLow = 0x81) {
  return WithoutCommandByte(logmaker::TelemetryFrameBody(logmaker::TelemetryPayload(edac, statusLow, 0x49, raw)));
}

Bytes OtherSatelliteAx25() {
  const Bytes beacon{0x01, 0xC0, 0xDB, 0x7E, 0x42};
  return WithoutCommandByte(logmaker::DataFrameBody("CQ", 0, "QX2SAT", 1, beacon));
}

// A pass: telemetry (with bytes KISS must escape), another satellite's
// beacon, two frames heard in the same second.
std::vector<Heard> Pass() {
  return {
      {kPassStart, TelemetryAx25(0x1234, {172, 100, 130, 168, 155, 189, 182})},
      {kPassStart + 2000, OtherSatelliteAx25()},
      {kPassStart + 4000, TelemetryAx25(0xC0DB, {0xC0, 0xDB, 0xDC, 0xDD, 0, 255, 1}, 0xC0)},
      {kPassStart + 4000, TelemetryAx25(0x1235, {171, 101, 131, 167, 156, 188, 181})},
      {kPassStart + 61000, TelemetryAx25(0x1236, {170, 102, 132, 166, 157, 187, 180})},
  };
}

Bytes LogOf(const std::vector<Heard>& frames) {
  Bytes log;
  for (const Heard& frame : frames) AppendReceivedFrame(log, frame.ms, frame.ax25);
  return log;
}

std::string Hex(const Bytes& bytes, bool lowerCase = false, std::string_view between = "") {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = lowerCase ? kLower : kUpper;
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += between;
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// "2024-03-09 07:05:03", as the export writes times.
std::string ExportTime(std::int64_t ms) { return ReceptionText(ms).substr(5, 19); }

std::string ExportLine(const Heard& frame) { return ExportTime(frame.ms) + "|" + Hex(frame.ax25) + "\r\n"; }

// With the milliseconds: "2024-03-09 07:05:03.250|...".
std::string ExportLineMs(const Heard& frame) {
  return ReceptionText(frame.ms).substr(5, 23) + "|" + Hex(frame.ax25) + "\r\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The records array of a log's JSON object.
std::string JsonRecords(const std::string& json) {
  const auto begin = json.find("\"records\": [");
  const auto end = json.find("], \"result\"");
  if (begin == std::string::npos || end == std::string::npos) return "<no records in " + json + ">";
  return json.substr(begin, end - begin);
}

// ---- The export of a pass gives the pass ------------------------------------

TEST(ImportProgram, ExportOfAPassGivesTheRecordsOfItsLog) {
  TempFolder folder;
  const std::vector<Heard> pass = Pass();
  folder.Write("heard.kss", LogOf(pass));

  // As the database exports it: header, newest first (frames of one second in
  // the order they came), each frame heard by a second station too.
  std::string exportText = "timestamp|frame\r\n";
  exportText += ExportLine(pass[4]);
  exportText += ExportLine(pass[2]) + ExportLine(pass[3]);
  exportText += ExportTime(pass[3].ms) + "|" + Hex(pass[3].ax25, true, " ") + "\r\n";  // another station
  exportText += ExportLine(pass[1]);
  exportText += ExportLine(pass[0]) + ExportLine(pass[0]);
  exportText += ExportTime(pass[4].ms) + "|" + Hex(pass[4].ax25) + "\r\n";
  folder.Write("export.csv", exportText);

  const ProgramRun imported = RunDecoder({"--json", "--import", "export.csv", "imported.kss"}, folder.Path());
  const ProgramRun heard = RunDecoder({"--json", "heard.kss"}, folder.Path());

  EXPECT_EQ(imported.exitStatus, 0);
  EXPECT_EQ(imported.err, "");
  ASSERT_EQ(Lines(imported.out).size(), 2u) << imported.out;
  EXPECT_EQ(Lines(imported.out)[0],
            R"({"import": "export.csv", "log": "imported.kss", "result": "ok", "frames_written": 5, )"
            R"("frames_read": 5, "duplicates_dropped": 3, "lines_not_read": 0, "first_lines_not_read": [], "stations": 0})");
  // Same slots, timestamps, values and hex dumps; indeed the very bytes.
  EXPECT_EQ(JsonRecords(Lines(imported.out)[1]), JsonRecords(heard.out));
  EXPECT_NE(JsonRecords(heard.out).find(R"("slot": 4, "timestamp": "[RX] 2024-03-09 07:06:04.000 UTC")"),
            std::string::npos)
      << heard.out;
  EXPECT_EQ(folder.Read("imported.kss"), folder.Read("heard.kss"));
  EXPECT_TRUE(folder.Has("imported.tlm"));
  EXPECT_TRUE(folder.Has("imported.csv"));
  EXPECT_EQ(folder.Read("imported.tlm"), folder.Read("heard.tlm"));
}

TEST(ImportProgram, SummaryTellsTheImportThenTheLog) {
  TempFolder folder;
  const std::vector<Heard> pass = Pass();
  folder.Write("export.csv", ExportLine(pass[0]) + ExportLine(pass[1]) + ExportLine(pass[0]));

  const ProgramRun run = RunDecoder({"--import", "export.csv", "pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "export.csv: 2 frames imported into pass.kss, 1 duplicate dropped, 0 lines not read",
                "pass.kss: 1 telemetry record, 2 timestamp frames, 1 other frame, 0 bytes skipped outside frames; "
                "reports written: pass.tlm, pass.csv"}));
}

// ---- Other satellites, other forms -----------------------------------------

TEST(ImportProgram, OtherSatellitesFramesGoInButAreNoTelemetry) {
  TempFolder folder;
  const Bytes telemetry = TelemetryAx25(0x1234, {1, 2, 3, 4, 5, 6, 7});
  Bytes otherSource = telemetry;  // the same frame from another call sign
  otherSource[7] = 'Q' << 1;
  Bytes shorter = telemetry;  // the boot loader's addresses, but no telemetry frame's length
  shorter.pop_back();
  // LF line ends, comma, ISO times with milliseconds: forms other tools write.
  folder.Write("export.csv", "2024-03-09T07:05:03.250Z," + Hex(OtherSatelliteAx25()) + "\n" +
                                 "2024-03-09T07:05:04.500Z," + Hex(otherSource) + "\n" +
                                 "2024-03-09T07:05:05Z," + Hex(shorter) + "\n");

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "export.csv", "other.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "export.csv: 3 frames imported into other.kss, 0 duplicates dropped, 0 lines not read",
                "other.kss: 0 telemetry records, 3 timestamp frames, 3 other frames, 0 bytes skipped outside frames; "
                "no reports (--no-reports)"}));
  const std::string log = folder.Read("other.kss");
  const Bytes expected = LogOf({{kPassStart + 250, OtherSatelliteAx25()},
                                {kPassStart + 1500, otherSource},
                                {kPassStart + 2000, shorter}});
  EXPECT_EQ(log, std::string(expected.begin(), expected.end()));
  EXPECT_FALSE(folder.Has("other.tlm"));
}

// ---- Lines that cannot be read ------------------------------------------------

TEST(ImportProgram, BadLinesAreSkippedCountedAndTheFirstFewNamed) {
  TempFolder folder;
  const std::vector<Heard> pass = Pass();
  std::string exportText = "timestamp|frame\r\n";                       // line 1
  exportText += "2024-03-09 07:05|" + Hex(pass[0].ax25) + "\r\n";         // 2
  exportText += ExportLine(pass[0]);                                      // 3
  exportText += ExportTime(pass[1].ms) + "|" + Hex(pass[1].ax25) + "0\r\n";  // 4
  exportText += "\r\n";                                                   // 5
  exportText += ExportTime(pass[2].ms) + "|" + Hex(pass[2].ax25) + "ZZ\r\n";  // 6
  exportText += ExportTime(pass[2].ms) + "\r\n";                          // 7
  exportText += ExportTime(pass[2].ms) + "|" + std::string(1022, 'A') + "\r\n";  // 8: 511 bytes
  exportText += ExportLine(pass[4]);                                      // 9
  exportText += "just some text\r\n";                                     // 10
  folder.Write("export.csv", exportText);

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "export.csv", "pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(Lines(run.out)[0],
            "export.csv: 2 frames imported into pass.kss, 0 duplicates dropped, 6 lines not read ("
            "line 2: no time of the form YYYY-MM-DD HH:MM:SS; line 4: an odd number of hex digits; "
            "line 6: a character that is no hex digit; line 7: no '|' or ',' between time and frame; "
            "line 8: a frame longer than 510 bytes; ...)");
  EXPECT_TRUE(Lines(run.out)[1].starts_with("pass.kss: 2 telemetry records, 2 timestamp frames, 0 other frames"));
}

TEST(ImportProgram, ExportWithoutAFrameLineWritesNoLog) {
  struct Case {
    const char* exportText;
    std::string outLine;
  };
  const Case cases[] = {
      {"timestamp|frame\r\n2024-03-09 07:05:03|ABC\r\nnot a line\r\n",
       "export.csv: not imported: no line holds a frame; 0 frames read, 0 duplicates dropped, 2 lines not read "
       "(line 2: an odd number of hex digits; line 3: no '|' or ',' between time and frame)"},
      {"timestamp|frame\r\n\r\n",
       "export.csv: not imported: no line holds a frame; 0 frames read, 0 duplicates dropped, 0 lines not read"},
      {"", "export.csv: not imported: no line holds a frame; 0 frames read, 0 duplicates dropped, 0 lines not read"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("export.csv", c.exportText);

    const ProgramRun run = RunDecoder({"--import", "export.csv", "pass.kss"}, folder.Path());

    EXPECT_EQ(run.exitStatus, 2) << c.exportText;
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{c.outLine});
    EXPECT_EQ(run.err, "zevorin-kvt-decode: export.csv: no line holds a frame; pass.kss not written\n");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"export.csv"});
  }
}

// ---- Nothing is replaced ------------------------------------------------------

TEST(ImportProgram, LogThatExistsIsLeftAsItWas) {
  TempFolder folder;
  folder.Write("export.csv", ExportLine(Pass()[0]));
  folder.Write("pass.kss", "an earlier log");
  std::filesystem::create_symlink("nowhere.kss", folder.File("link.kss"));
  const std::set<std::string> before = folder.Names();

  for (const char* log : {"pass.kss", "link.kss"}) {
    const ProgramRun run = RunDecoder({"--import", "export.csv", log}, folder.Path());

    EXPECT_EQ(run.exitStatus, 2) << log;
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{"export.csv: not imported: " + std::string(log) +
                                                        " exists already; an import never replaces a file"});
    EXPECT_EQ(run.err, "zevorin-kvt-decode: " + std::string(log) +
                           ": exists already; an import never replaces a file\n");
  }
  EXPECT_EQ(folder.Names(), before);  // no reports, no temporary file, the link's target not made
  EXPECT_EQ(folder.Read("pass.kss"), "an earlier log");
}

TEST(ImportProgram, ExportThatCannotBeReadWritesNoLog) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("folder.csv"));

  const ProgramRun missing = RunDecoder({"--import", "missing.csv", "pass.kss"}, folder.Path());
  const ProgramRun aFolder = RunDecoder({"--json", "--import", "folder.csv", "pass.kss"}, folder.Path());

  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.out, "missing.csv: not imported: missing.csv not read: " + std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(missing.err, "zevorin-kvt-decode: missing.csv: " + std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(aFolder.exitStatus, 2);
  EXPECT_EQ(aFolder.out, R"({"import": "folder.csv", "log": "pass.kss", "result": "error", "error": "folder.csv not read: )" +
                             std::string(std::strerror(EISDIR)) + "\"}\n");
  EXPECT_FALSE(folder.Has("pass.kss"));
}

// ---- The files a run reads are never written ---------------------------------------

// frames.csv imported into frames.kss: the CSV report would be the export.
// So would a report that is another name of the export (a hard link).
TEST(ImportProgram, ReportsNeverReplaceTheExport) {
  struct Case {
    const char* name;
    const char* exportName;
    const char* log;
    const char* refused;  // the report path that is the export
  };
  const Case cases[] = {
      {"same name", "frames.csv", "frames.kss", "frames.csv"},
      {"hard link", "export.txt", "linked.kss", "linked.csv"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string exportText = ExportLine(Pass()[0]);
    folder.Write(c.exportName, exportText);
    if (std::string(c.name) == "hard link") {
      ASSERT_EQ(::link(folder.File(c.exportName).c_str(), folder.File("linked.csv").c_str()), 0);
    }

    const ProgramRun run = RunDecoder({"--import", c.exportName, c.log}, folder.Path());

    EXPECT_EQ(run.exitStatus, 0) << c.name;
    EXPECT_EQ(folder.Read(c.exportName), exportText) << c.name;
    ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
    EXPECT_TRUE(Lines(run.out)[1].ends_with(std::string("; no reports written: a report file would be a file this run "
                                                        "reads (") + c.refused + ")"))
        << Lines(run.out)[1];
    EXPECT_FALSE(folder.Has(std::string(c.log).substr(0, std::string(c.log).find('.')) + ".tlm")) << c.name;
  }
}

// ---- The forms the database exports -------------------------------------------

// The same frames as the old two-field export, today's four-field export
// (newest first, each frame with its observer) and the API's JSON, as a bare
// list and as a page, give the very same log.
TEST(ImportProgram, EveryFormOfTheDatabaseGivesTheSameLog) {
  TempFolder folder;
  const std::vector<Heard> pass = Pass();
  std::string twoFields = "timestamp|frame\r\n";
  std::string fourFields;
  std::string items;
  // Newest first, frames of one second in the order they came.
  for (const std::size_t i : {4, 2, 3, 1, 0}) {
    twoFields += ExportLine(pass[i]);
    fourFields += ExportTime(pass[i].ms) + "|" + Hex(pass[i].ax25) + "||SONIKS: Station_2" + std::to_string(i) + "-KO04hr\r\n";
    const std::string isoTime = ExportTime(pass[i].ms).replace(10, 1, "T") + (i % 2 ? ".000000Z" : "Z");
    items += std::string(items.empty() ? "" : ", ") + R"({"sat_id": "XYZ", "norad_cat_id": 99999, "transmitter": null, )" +
             R"("app_source": "network", "decoded": "", "frame": ")" + Hex(pass[i].ax25) + R"(", "observer": "Station_2)" +
             std::to_string(i) + R"(-KO04hr", "timestamp": ")" + isoTime + R"(", "version": "1.2"})";
  }
  folder.Write("two.csv", twoFields);
  folder.Write("four.csv", fourFields);
  folder.Write("list.json", "[" + items + "]\n");
  folder.Write("page.json", "{\"next\": \"http://127.0.0.1:9/api/telemetry/?cursor=abc\", \"previous\": null, "
                            "\"results\": [" + items + "]}");
  folder.Write("heard.kss", LogOf(pass));

  for (const char* exportName : {"two.csv", "four.csv", "list.json", "page.json"}) {
    const std::string log = std::string(exportName).substr(0, std::string(exportName).find('.')) + ".kss";
    const ProgramRun run = RunDecoder({"--no-reports", "--import", exportName, log}, folder.Path());
    EXPECT_EQ(run.exitStatus, 0) << exportName << ": " << run.out << run.err;
    EXPECT_EQ(folder.Read(log), folder.Read("heard.kss")) << exportName;
    ASSERT_FALSE(Lines(run.out).empty()) << exportName;
    EXPECT_NE(Lines(run.out)[0].find("5 frames imported into " + log + ", 0 duplicates dropped, 0 "),
              std::string::npos) << Lines(run.out)[0];
  }
  // Where the export names them, the stations that heard the frames are counted.
  const ProgramRun four = RunDecoder({"--no-reports", "--import", "four.csv", "four2.kss"}, folder.Path());
  EXPECT_EQ(Lines(four.out)[0], "four.csv: 5 frames imported into four2.kss, 0 duplicates dropped, 0 lines not read, "
                                "heard by 5 stations");
}

// Bad items of the API's JSON are counted and named by their place in the list.
TEST(ImportProgram, BadItemsOfTheApiAreNamedByNumber) {
  TempFolder folder;
  const Heard good = Pass()[0];
  const std::string frame = Hex(good.ax25);
  folder.Write("page.json", R"({"results": [{"timestamp": "2024-03-09T07:05:03Z", "frame": ")" + frame +
                                R"("}, 17, {"frame": ")" + frame + R"("}, {"timestamp": "2024-03-09T07:05:03Z", "frame": "ABC"}]})");

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "page.json", "p.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out)[0], "page.json: 1 frame imported into p.kss, 0 duplicates dropped, 3 items not read "
                               "(item 2: an item that is no JSON object; item 3: no \"timestamp\" of the form "
                               "YYYY-MM-DDTHH:MM:SSZ; item 4: an odd number of hex digits)");
}

// ---- Several stations, one frame ------------------------------------------------

// Two stations heard a frame one second apart (their clocks differ): one
// record at the earlier time. --merge-window 0 keeps both.
TEST(ImportProgram, CopiesOfAFrameWithinTwoSecondsAreOneRecord) {
  TempFolder folder;
  const std::vector<Heard> pass = Pass();
  const Heard late{pass[0].ms + 1000, pass[0].ax25};
  const Heard later{pass[0].ms + 1999, pass[0].ax25};
  const Heard next{pass[0].ms + 2001, pass[0].ax25};  // more than 2 s after the first: a frame of its own
  folder.Write("export.csv", ExportLineMs(late) + ExportLineMs(pass[0]) + ExportLineMs(later) + ExportLineMs(next));
  folder.Write("expected.kss", LogOf({pass[0], next}));
  folder.Write("all.kss", LogOf({pass[0], late, later, next}));

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "export.csv", "merged.kss"}, folder.Path());
  const ProgramRun exact =
      RunDecoder({"--no-reports", "--merge-window", "0", "--import", "export.csv", "exact.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out)[0], "export.csv: 2 frames imported into merged.kss, 2 duplicates dropped, 0 lines not read");
  EXPECT_EQ(folder.Read("merged.kss"), folder.Read("expected.kss"));
  EXPECT_EQ(exact.exitStatus, 0) << exact.err;
  EXPECT_EQ(folder.Read("exact.kss"), folder.Read("all.kss"));
}

// ---- Times a log cannot hold -------------------------------------------------------

TEST(ImportProgram, TimesOutsideTheLogsCenturiesAreBadLines) {
  TempFolder folder;
  const Heard good = Pass()[0];
  std::string exportText = ExportLine(good);
  for (const char* time : {"0000-01-01 00:00:00", "9999-12-31 23:59:59", "1999-12-31 23:59:59", "2100-01-01 00:00:00"}) {
    exportText += std::string(time) + "|" + Hex(good.ax25) + "\r\n";
  }
  folder.Write("export.csv", exportText);

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "export.csv", "p.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  const std::string problem = "a time outside the years 2000 to 2099";
  EXPECT_EQ(Lines(run.out)[0], "export.csv: 1 frame imported into p.kss, 0 duplicates dropped, 4 lines not read (line 2: " +
                                   problem + "; line 3: " + problem + "; line 4: " + problem + "; line 5: " + problem + ")");
}

// ---- Only files are read, and a stop signal is heard --------------------------------

TEST(ImportProgram, DevicesAreRefused) {
  TempFolder folder;
  const ProgramRun run = RunDecoder({"--import", "/dev/zero", "p.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "/dev/zero: not imported: /dev/zero not read: not a regular file or a FIFO\n");
  EXPECT_FALSE(folder.Has("p.kss"));
}

// A FIFO whose writer never writes, and one that never ends: a stop signal
// ends the import at once, leaving no log and no temporary file.
TEST(ImportProgram, StopSignalEndsAnImportFromAFifo) {
  for (const bool writerStays : {false, true}) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("export.csv").c_str(), 0600), 0);
    int writer = -1;
    RunOptions options;
    options.whileRunning = [&](pid_t program) {
      if (writerStays) {
        // The program's open of the FIFO must not wait for the writer.
        writer = ::open(folder.File("export.csv").c_str(), O_RDWR | O_CLOEXEC);
        const std::string line = ExportLine(Pass()[0]);
        for (int i = 0; i < 100; ++i) (void)!::write(writer, line.data(), line.size());
      }
      // Once the program reads the FIFO (its stop signal is heard from then on).
      for (int i = 0; i < 1000 && !HoldsOpen(program, folder.File("export.csv")); ++i) ::usleep(10000);
      ::usleep(100000);
      ::kill(program, SIGTERM);
    };
    const auto start = std::chrono::steady_clock::now();

    const ProgramRun run = RunDecoder({"--import", "export.csv", "p.kss"}, folder.Path(), options);

    const auto took = std::chrono::steady_clock::now() - start;
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << writerStays;
    EXPECT_LT(took, std::chrono::seconds(5)) << writerStays;  // heard at all, not after the writer ends
    EXPECT_EQ(folder.Names(), std::set<std::string>{"export.csv"}) << writerStays;
  }
}

// A stop signal while a long export is sorted on disk: no log, and the
// temporary files go too.
TEST(ImportProgram, StopSignalDuringALongImportLeavesNothing) {
  TempFolder folder;
  const Bytes frame = Pass()[0].ax25;
  std::string text;
  for (std::int64_t i = 0; i < 600000; ++i) text += ExportLineMs({kPassStart + i * 10, frame});
  folder.Write("export.csv", text);
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    // Until the first run of sorted frames is on disk (or the program ended: the test then fails, not hangs).
    for (bool temporary = false; !temporary && !ExitsWithin(program, std::chrono::milliseconds(0)); ::usleep(1000)) {
      for (const std::string& name : folder.Names()) temporary = temporary || name.starts_with("p.kss.tmp-");
    }
    ::kill(program, SIGTERM);
  };

  const ProgramRun run = RunDecoder({"--import", "export.csv", "p.kss"}, folder.Path(), options);

  EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
  EXPECT_TRUE(run.out.starts_with("export.csv: not imported: stopped by a signal; nothing written")) << run.out;
  EXPECT_EQ(folder.Names(), std::set<std::string>{"export.csv"});
}

// A temporary file that a killed import left is removed by the next import
// of that log; one that another import holds, or that is not of our naming, stays.
TEST(ImportProgram, NextImportRemovesAStaleTemporaryFile) {
  TempFolder folder;
  folder.Write("export.csv", ExportLine(Pass()[0]));
  folder.Write("p.kss.tmp-aB3xY9", std::string(1000, 'x'));  // left by a killed import
  folder.Write("p.kss.tmp-Held01", "being written");          // another import's, locked
  folder.Write("p.kss.tmp-notours", "x");                     // not our naming
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"p.kss.tmp-aB3xY9", "p.kss.tmp-Held01", "p.kss.tmp-notours"}) {
    std::filesystem::last_write_time(folder.File(name), old);
  }
  const int held = ::open(folder.File("p.kss.tmp-Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const ProgramRun run = RunDecoder({"--no-reports", "--import", "export.csv", "p.kss"}, folder.Path());

  ::close(held);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"export.csv", "p.kss", "p.kss.tmp-Held01", "p.kss.tmp-notours"}));
}

// ---- The command line -----------------------------------------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string errPart;
};

const UsageCase kUsageCases[] = {
    {"two logs", {"--import", "export.csv", "a.kss", "b.kss"}, "'--import' takes exactly one LOG"},
    {"no log", {"--import", "export.csv"}, "no log file given"},
    {"no export", {"a.kss", "--import"}, "'--import' needs an export"},
    {"twice", {"--import", "export.csv", "--import=export.csv", "a.kss"}, "'--import' given twice"},
    {"merge window without import", {"--merge-window", "2", "a.kss"}, "'--merge-window' goes with --import"},
    {"merge window not a number", {"--merge-window", "2s", "--import", "export.csv", "a.kss"},
     "'--merge-window' must be a number of seconds from 0 to 3600"},
};

class ImportUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ImportUsage, IsAUsageErrorThatWritesNothing) {
  const UsageCase& c = GetParam();
  TempFolder folder;
  folder.Write("export.csv", ExportLine(Pass()[0]));

  const ProgramRun run = RunDecoder(c.arguments, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  EXPECT_EQ(folder.Names(), std::set<std::string>{"export.csv"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportUsage, testing::ValuesIn(kUsageCases), fixtures::CaseName());

TEST(ImportProgram, ExportNamedWithAnEqualsSign) {
  TempFolder folder;
  folder.Write("export.csv", ExportLine(Pass()[0]));

  const ProgramRun run = RunDecoder({"--no-reports", "--import=export.csv", "pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(folder.Has("pass.kss"));
}

}  // namespace
}  // namespace kvt::clitest
