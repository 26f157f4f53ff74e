// zevorin-kvt-decode --import EXPORT LOG as a user runs it: a frame export
// of a telemetry database becomes a log of our own, decoded as any log.

#include <gtest/gtest.h>

#include <cerrno>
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
            R"("frames_read": 5, "duplicates_dropped": 3, "lines_not_read": 0, "first_lines_not_read": []})");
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
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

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
