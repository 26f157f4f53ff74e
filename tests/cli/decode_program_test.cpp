// zevorin-kvt-decode as a user runs it: small logs in a fresh folder, the
// program's output, exit status and files.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings_comment.h"
#include "decoder/channels.h"
#include "support/case_names.h"
#include "cli/program_run.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt::clitest {
namespace {

using fixtures::PrintTo;
using fixtures::TempFolder;
using logmaker::Bytes;
using logmaker::Framed;
using logmaker::Join;

// ---- Logs -------------------------------------------------------------------

constexpr std::string_view kStampText = "[RX] 2008-03-29 14:22:31.250 UTC";
// The CSV keeps the time without the "[RX] " prefix and the " UTC" suffix of the timestamp frame.
constexpr std::string_view kCsvStamp = "2008-03-29 14:22:31.250";  // its characters 6..28

// A payload with the given raw channel bytes, EDAC and status bytes.
Payload PayloadWith(const std::array<std::uint8_t, kChannelCount>& raw, int edac = 0x1234,
                    std::uint8_t statusLow = 0x81, std::uint8_t statusHigh = 0x49) {
  // The defaults are what most tests expect: EDAC 0x1234 prints as 4660 and the status bytes are
  // 0x81 and 0x49.
  return logmaker::TelemetryPayload(edac, statusLow, statusHigh, raw);
}

// Raw 172 on channel 0 gives 11.99 and raw 100 on channel 1 gives 387.80, the values the CSV and
// TLM expectations below look for.
const Payload kPayload = PayloadWith({172, 100, 130, 168, 155, 189, 182});

Bytes Telemetry(const Payload& payload = kPayload) { return Framed(logmaker::TelemetryFrameBody(payload)); }
Bytes Stamp(std::string_view text = kStampText) { return Framed(TimestampFrameBody(text)); }
// A data frame of another station, which the summary counts as an "other frame" and not as
// telemetry.
Bytes OtherStation() {
  return Framed(logmaker::DataFrameBody("APRS", 0, "QX2DE", 0, logmaker::AsBytes("=5130.15N/00007.42W-")));
}
// Two FENDs around 600 ordinary bytes, more than the 512 positions a frame may hold, so the load
// stops with "no kiss file" (see kLongLine).
Bytes TooLongFrame() {
  Bytes frame{0xC0};
  frame.insert(frame.end(), 600, 'A');
  frame.push_back(0xC0);
  return frame;
}

// One timestamp frame, then one telemetry frame: the smallest log that gives a record with a time,
// as kGoodLine counts it.
const Bytes kGoodLog = Join({Stamp(), Telemetry()});

// ---- Output -----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each separator ends a line. Text after the last separator is kept only when it is not empty,
  // so "a\n" gives {"a"} and "" gives no lines, which matches an empty outLines.
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The text between `"key": ` and the next `stop` in a JSON line.
std::string JsonField(const std::string& json, const std::string& key, char stop) {
  const std::string marker = "\"" + key + "\": ";
  const auto begin = json.find(marker);
  // A missing key gives a text naming the key, so a failed comparison shows which field was
  // absent.
  if (begin == std::string::npos) return "<missing " + key + ">";
  const auto valueStart = begin + marker.size();
  // For a string (stop '"') the search starts past the opening quote and the closing quote is
  // kept. For another stop the stop is left out, so `"edac": 65535,` gives "65535".
  return json.substr(valueStart, json.find(stop, valueStart + 1) - valueStart + (stop == '"' ? 1 : 0));
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // The search restarts one character after each match, so overlapping parts are counted as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// ---- Summary line -----------------------------------------------------------

TEST(DecodeProgram, SummaryLineCountsWhatTheLogHeld) {
  TempFolder folder;
  // The two 'x' bytes lie outside any frame and show up as "2 bytes skipped". The CSV then has a
  // header and two record lines.
  folder.Write("pass.kss", Join({{'x', 'x'}, Stamp(), Telemetry(), OtherStation(), Telemetry()}));

  const ProgramRun run = RunDecoder({"pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out,
            "pass.kss: 2 telemetry records, 1 timestamp frame, 1 other frame, 2 bytes skipped outside frames; "
            "reports written: pass.tlm, pass.csv\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(folder.Read("pass.csv"), "\r\n").size(), 3u);
  // Each of the two telemetry blocks shows the default EDAC 0x1234 as 4660.
  EXPECT_EQ(CountOf(folder.Read("pass.tlm"), "EDAC               :  4660\r\n"), 2);
}

// ---- Exit status ------------------------------------------------------------

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  std::vector<std::string> outLines;  // standard output, line by line
  std::string errPart;                // a part of standard error ("" = empty)
};

// Taken from the C library itself, so the expectation matches whatever text this system gives for
// ENOENT.
const std::string kNoEntry = std::strerror(ENOENT);
const std::string kGoodLine =
    "good.kss: 1 telemetry record, 1 timestamp frame, 0 other frames, 0 bytes skipped outside frames; "
    "reports written: good.tlm, good.csv";
const std::string kLongLine =
    "long.kss: no kiss file (a frame passed 512 positions at byte offset 513); before it: 0 telemetry records, "
    "0 timestamp frames, 0 other frames, 0 bytes skipped outside frames; reports written: long.tlm, long.csv";

const std::string kCutLine =
    "cut.kss: no kiss file (a frame passed 512 positions at byte offset 512); before it: 0 telemetry records, "
    "0 timestamp frames, 0 other frames, 0 bytes skipped outside frames; reports written: cut.tlm, cut.csv";

// The exit status is 0 when every log loads, 1 for "no kiss file" and 2 for an unreadable log or a
// usage error. With several logs the highest status wins, and every log still gets its line in
// order.
const ExitCase kExitCases[] = {
    {"every log loaded", {"good.kss"}, 0, {kGoodLine}, ""},
    {"no kiss file at the end of the log", {"cut.kss"}, 1, {kCutLine}, ""},
    {"no kiss file", {"long.kss"}, 1, {kLongLine}, ""},
    {"log missing", {"missing.kss"}, 2, {"missing.kss: not read: " + kNoEntry},
     "zevorin-kvt-decode: missing.kss: " + kNoEntry},
    {"folder as log", {"sub"}, 2, {"sub: not read: " + std::string(std::strerror(EISDIR))},
     "zevorin-kvt-decode: sub: " + std::string(std::strerror(EISDIR))},
    {"failure wins over no kiss file, every log still done",
     {"long.kss", "missing.kss", "good.kss"}, 2, {kLongLine, "missing.kss: not read: " + kNoEntry, kGoodLine},
     "missing.kss"},
    {"no log", {}, 2, {}, "no log file given"},
    {"unknown option", {"--bogus", "good.kss"}, 2, {}, "unknown option '--bogus'"},
    {"comment without text", {"good.kss", "--comment"}, 2, {}, "'--comment' needs a text"},
    {"help", {"--help"}, 0, {}, ""},
    {"version", {"--version"}, 0, {"zevorin-kvt-decode (ZEVORIN KVT Telemetry Decoder) 2.1"}, ""},
    {"a log after --", {"--", "good.kss"}, 0, {kGoodLine}, ""},
};

class ExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, MatchesTheWorstLog) {
  const ExitCase& c = GetParam();
  TempFolder folder;
  folder.Write("good.kss", kGoodLog);
  folder.Write("long.kss", TooLongFrame());
  // A log that ends inside an overlong frame still counts as "no kiss file", at the offset given
  // in kCutLine.
  Bytes cut{0xC0};  // FEND and 512 ordinary bytes: the end of the log is the 513th position
  cut.insert(cut.end(), 512, 'A');
  folder.Write("cut.kss", cut);
  // A folder named like a log makes reading fail with EISDIR.
  std::filesystem::create_directory(folder.File("sub"));

  const ProgramRun run = RunDecoder(c.arguments, folder.Path());

  EXPECT_EQ(run.exitStatus, c.exitStatus);
  // Only the first line of the help text is compared, so the rest of the usage text may change
  // freely.
  if (std::string_view(c.name) == "help") {
    EXPECT_TRUE(run.out.starts_with("Usage: zevorin-kvt-decode [--no-reports] [--comment TEXT] [--json] LOG...\n"));
  } else {
    EXPECT_EQ(Lines(run.out), c.outLines);
  }
  if (c.errPart.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  // A usage error decodes nothing.
  if (c.exitStatus == 2 && c.outLines.empty()) {
    EXPECT_FALSE(folder.Has("good.tlm"));
  }
}

// fixtures::CaseName() is the name generator, so each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, ExitStatus, testing::ValuesIn(kExitCases), fixtures::CaseName());

// ---- Independent logs -------------------------------------------------------

TEST(DecodeProgram, EachLogDecodesAsIfItWereAlone) {
  TempFolder folder;
  // The first log leaves 0xAA in every payload position of the frame buffer.
  folder.Write("first.kss", Telemetry(PayloadWith({0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 0xAAAA, 0xAA, 0xAA)));
  // The second skips frame position 23 (an escape before an ordinary byte),
  // so that position keeps what the frame buffer held before the log.
  Bytes skipping = logmaker::TelemetryFrameBody(kPayload);
  // Body index 22 is frame position 23. The escape byte there takes the place of channel 0's low
  // byte.
  skipping[23 - 1] = 0xDB;
  folder.Write("second.kss", Join({{0xC0}, skipping, {0xC0}}));

  const ProgramRun alone = RunDecoder({"--json", "--no-reports", "second.kss"}, folder.Path());
  const ProgramRun after = RunDecoder({"--json", "--no-reports", "first.kss", "second.kss"}, folder.Path());

  ASSERT_EQ(Lines(alone.out).size(), 1u);
  ASSERT_EQ(Lines(after.out).size(), 2u);
  EXPECT_EQ(Lines(after.out)[1], Lines(alone.out)[0]);
  // Channel 0's 172 (AC) shows as 00, the value of a fresh buffer and not the AA the first log
  // left. The other channels keep their values, two bytes each: 00 64 for 100, 00 82 for 130, and
  // so on.
  EXPECT_EQ(JsonField(alone.out, "hex_dump", '"'), "\"12 34 81 49 00 00 00 64 00 82 00 A8 00 9B 00 BD 00 B6 \"");
}

// ---- Report files -----------------------------------------------------------

TEST(DecodeProgram, NoReportsLeavesTheFolderAsItWas) {
  TempFolder folder;
  folder.Write("pass.kss", Join({Stamp(), Telemetry(), Telemetry()}));
  folder.Write("pass.tlm", std::string("an older report"));
  // The names are taken before the run, so any file the run added or removed would show in the
  // comparison.
  const auto before = folder.Names();

  const ProgramRun run = RunDecoder({"--no-reports", "pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.out.find("2 telemetry records"), std::string::npos);
  EXPECT_NE(run.out.find("no reports (--no-reports)"), std::string::npos);
  EXPECT_EQ(folder.Names(), before);
  EXPECT_EQ(folder.Read("pass.tlm"), "an older report");
}

TEST(DecodeProgram, LogNamedLikeItsReportIsDecodedAndLeftAlone) {
  TempFolder folder;
  folder.Write("pass.tlm", kGoodLog);

  // The report names of pass.tlm would be pass.tlm and pass.csv, so writing them would overwrite
  // the log being decoded.
  const ProgramRun run = RunDecoder({"pass.tlm"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.out.find("pass.tlm: 1 telemetry record"), std::string::npos);
  EXPECT_NE(run.out.find("no reports written: a report file would be the log itself"), std::string::npos);
  EXPECT_EQ(folder.Read("pass.tlm"), std::string(kGoodLog.begin(), kGoodLog.end()));
  EXPECT_EQ(folder.Names(), std::set<std::string>{"pass.tlm"});
}

TEST(DecodeProgram, ReportThatCannotBeCreatedIsAFailureButDecodingGoesOn) {
  TempFolder folder;
  folder.Write("pass.kss", kGoodLog);
  // A folder at the report's name makes creating the file fail with EISDIR. Decoding still counts
  // the record and prints its summary, and the exit status becomes 2.
  std::filesystem::create_directory(folder.File("pass.tlm"));  // no file can be made there

  const ProgramRun run = RunDecoder({"pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.out.find("pass.kss: 1 telemetry record"), std::string::npos);
  EXPECT_NE(run.out.find("no reports written: they could not be created"), std::string::npos);
  EXPECT_EQ(run.err, "zevorin-kvt-decode: pass.tlm: " + std::string(std::strerror(EISDIR)) + "\n");
}

TEST(DecodeProgram, StandardOutputThatCannotBeWrittenIsAFailure) {
  TempFolder folder;
  folder.Write("pass.kss", kGoodLog);
  RunOptions options;
  // Every write to /dev/full fails with ENOSPC, so the summary line cannot reach standard output.
  options.stdoutPath = "/dev/full";

  const ProgramRun run = RunDecoder({"pass.kss"}, folder.Path(), options);

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "zevorin-kvt-decode: standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

// The reports of an earlier run stay whole when a new run cannot have both files.
TEST(DecodeProgram, ReportThatCannotBeCreatedLeavesTheOtherAlone) {
  TempFolder folder;
  folder.Write("r.kss", kGoodLog);
  // A first, successful run leaves r.tlm and r.csv. Then r.csv is replaced by a folder, so the
  // second run cannot create it.
  ASSERT_EQ(RunDecoder({"r.kss"}, folder.Path()).exitStatus, 0);
  const std::string earlierReport = folder.Read("r.tlm");
  std::filesystem::remove(folder.File("r.csv"));
  std::filesystem::create_directory(folder.File("r.csv"));

  const ProgramRun run = RunDecoder({"r.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.out.find("r.kss: 1 telemetry record"), std::string::npos);
  EXPECT_NE(run.err.find("r.csv: " + std::string(std::strerror(EISDIR))), std::string::npos) << run.err;
  // Since r.csv cannot be written, r.tlm is not replaced either: both reports are written together
  // or not at all.
  EXPECT_EQ(folder.Read("r.tlm"), earlierReport);
}

TEST(DecodeProgram, ReportsAreNeverWrittenThroughALink) {
  TempFolder folder;
  TempFolder elsewhere;
  folder.Write("pass.kss", kGoodLog);
  elsewhere.Write("notes.txt", std::string_view("my notes"));
  // pass.tlm points into another folder. The run must refuse to write through it and must leave
  // pass.csv unwritten too.
  std::filesystem::create_symlink(elsewhere.File("notes.txt"), folder.File("pass.tlm"));

  const ProgramRun run = RunDecoder({"pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.out.find("pass.kss: 1 telemetry record"), std::string::npos);
  EXPECT_NE(run.out.find("no reports written: pass.tlm is a symbolic link"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("pass.tlm is a symbolic link"), std::string::npos) << run.err;
  EXPECT_EQ(elsewhere.Read("notes.txt"), "my notes");
  EXPECT_FALSE(folder.Has("pass.csv"));
}

TEST(DecodeProgram, ReportsLockedByAnotherRunAreLeftAlone) {
  TempFolder folder;
  folder.Write("pass.kss", kGoodLog);
  ASSERT_EQ(RunDecoder({"pass.kss"}, folder.Path()).exitStatus, 0);
  const std::string earlierTable = folder.Read("pass.csv");
  // The test process holds an exclusive flock on the earlier pass.csv during the whole second run.
  // The lock is released only after the run.
  const int held = ::open(folder.File("pass.csv").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // A different comment would change the Call column, so an unchanged pass.csv shows that nothing
  // was written.
  const ProgramRun run = RunDecoder({"--comment", "QX9ZZ", "pass.kss"}, folder.Path());
  ::close(held);

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.out.find("no reports written: pass.csv is being written by another load"), std::string::npos)
      << run.out;
  EXPECT_EQ(folder.Read("pass.csv"), earlierTable);
}

// A report is never written over a file the run reads: here p.csv, a log
// named later on the command line, is the CSV table of p.kss.
TEST(DecodeProgram, ReportsNeverReplaceALogStillToBeRead) {
  TempFolder folder;
  folder.Write("p.kss", kGoodLog);
  // p.csv is both a report name of p.kss and a log named later on the command line.
  folder.Write("p.csv", kGoodLog);

  const ProgramRun run = RunDecoder({"p.kss", "p.csv"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.Read("p.csv"), std::string(kGoodLog.begin(), kGoodLog.end()));
  EXPECT_NE(run.out.find("p.kss: 1 telemetry record, 1 timestamp frame, 0 other frames, 0 bytes skipped outside "
                         "frames; no reports written: a report file would be a file this run reads (p.csv)"),
            std::string::npos)
      << run.out;
}

TEST(DecodeProgram, WarnsWhenTwoLogsShareTheirReports) {
  TempFolder folder;
  folder.Write("p.1.kss", kGoodLog);
  folder.Write("p.2.kss", kGoodLog);

  // The two logs map to the same report names, p.tlm and p.csv. The second run's reports replace
  // the first ones, which warrants a warning.
  const ProgramRun run = RunDecoder({"p.1.kss", "p.2.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "zevorin-kvt-decode: p.2.kss: warning: its reports p.tlm and p.csv replace those of an earlier "
                     "log of this call\n");
  // With --no-reports nothing is replaced, so no warning is given.
  EXPECT_EQ(RunDecoder({"--no-reports", "p.1.kss", "p.2.kss"}, folder.Path()).err, "");
}

// A stop signal during a long load ends it at a frame: both report files
// hold the same whole frames, and the exit status names the signal.
TEST(DecodeProgram, StopSignalEndsTheLoadAtAFrame) {
  TempFolder folder;
  const Bytes body = logmaker::TelemetryFrameBody(kPayload);
  Bytes log;
  for (std::int64_t i = 0; i < 400000; ++i) {
    // 400000 telemetry frames, 5 seconds apart from 1206800400000 ms onward, each stamped through
    // AppendReceivedFrame with the body less its first byte.
    AppendReceivedFrame(log, 1206800400000 + i * 5000, std::span(body).subspan(1));
  }
  folder.Write("big.kss", log);
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    // Until the reports are well under way.
    while (!folder.Has("big.csv") || std::filesystem::file_size(folder.File("big.csv")) < 1000000) ::usleep(1000);
    ::kill(program, SIGTERM);
  };

  const ProgramRun run = RunDecoder({"big.kss"}, folder.Path(), options);

  // 128 + 15 = 143 marks a stop by SIGTERM.
  EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
  EXPECT_NE(run.out.find("big.kss: interrupted after byte "), std::string::npos) << run.out;
  const std::string tlm = folder.Read("big.tlm");
  const std::string csv = folder.Read("big.csv");
  // After a telemetry block or after a timestamp's lines.
  EXPECT_TRUE(tlm.ends_with(std::string(57, '-') + "\r\n") || tlm.ends_with(" UTC\r\n\r\n")) << tlm.substr(tlm.size() - 80);
  EXPECT_TRUE(csv.ends_with("\r\n"));
  const int blocks = CountOf(tlm, "EDAC               :  ");
  // The CSV holds a header plus one line per TLM block, so both reports stopped after the same
  // frame.
  EXPECT_EQ(blocks + 1, static_cast<int>(Lines(csv, "\r\n").size()));
  // Fewer blocks than frames shows that the signal ended the load before the end of the log.
  EXPECT_LT(blocks, 400000);
}

// ---- The "Call" column ------------------------------------------------------

struct CallCase {
  const char* name;
  std::vector<std::string> options;
  const char* settingsFile;  // content of varkvt.ini; nullptr: no such file
  std::string callField;     // as the CSV line holds it
};

// The --comment option wins over the first line of varkvt.ini, even when the option is empty. A
// field with a comma or quotes is quoted, with inner quotes doubled. A settings file that is not
// UTF-8 is read as Latin-1 and written out in UTF-8.
const CallCase kCallCases[] = {
    {"comment option", {"--comment", "QX1AB"}, nullptr, "QX1AB"},
    {"comment option wins over the settings file", {"--comment=QX1AB"}, "QX9ZZ\r\n", "QX1AB"},
    {"empty comment option", {"--comment", ""}, "QX9ZZ\r\n", ""},
    {"comment with comma and quotes", {"--comment", "QX1AB, \"portable\""}, nullptr, "\"QX1AB, \"\"portable\"\"\""},
    {"settings file, first line only", {}, "QX9ZZ\r\nsecond line\r\n", "QX9ZZ"},
    {"settings file with LF line ends", {}, "QX9ZZ\nsecond line\n", "QX9ZZ"},
    {"settings file without line end", {}, "QX9ZZ", "QX9ZZ"},
    {"empty settings file", {}, "", ""},
    {"no settings file", {}, nullptr, ""},
    {"settings file not UTF-8: read as Latin-1", {}, "DL\xE4X\r\n", "DL\xC3\xA4X"},
};

class CallColumn : public testing::TestWithParam<CallCase> {};

TEST_P(CallColumn, HoldsTheCommentAndNeverWritesTheSettingsFile) {
  const CallCase& c = GetParam();
  TempFolder folder;
  folder.Write("pass.kss", kGoodLog);
  if (c.settingsFile != nullptr) folder.Write("varkvt.ini", std::string(c.settingsFile));
  std::vector<std::string> arguments = c.options;
  arguments.push_back("pass.kss");

  const ProgramRun run = RunDecoder(arguments, folder.Path());

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto csv = Lines(folder.Read("pass.csv"), "\r\n");
  ASSERT_EQ(csv.size(), 2u);
  // The record line is stamp, Call field, then channel 0's 11.99 from kPayload.
  EXPECT_TRUE(csv[1].starts_with(std::string(kCsvStamp) + "," + c.callField + ",11.99,")) << csv[1];
  if (c.settingsFile == nullptr) {
    EXPECT_FALSE(folder.Has("varkvt.ini"));
  } else {
    // The settings file is only read: its bytes stay as written, and when it was absent the run
    // does not create it.
    EXPECT_EQ(folder.Read("varkvt.ini"), c.settingsFile);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CallColumn, testing::ValuesIn(kCallCases), fixtures::CaseName());

// A settings file that never ends, or never opens, costs a bounded read.
TEST(DecodeProgram, SettingsFileIsReadWithinBounds) {
  TempFolder folder;
  folder.Write("pass.kss", Join({Stamp(), Telemetry(), Telemetry()}));
  // A megabyte with no line end: the Call column takes only kMaxCommentBytes of it.
  folder.Write("varkvt.ini", std::string(1 << 20, 'A'));  // a megabyte without a line end
  const ProgramRun huge = RunDecoder({"pass.kss"}, folder.Path());
  ASSERT_EQ(huge.exitStatus, 0) << huge.err;
  const auto csv = Lines(folder.Read("pass.csv"), "\r\n");
  ASSERT_EQ(csv.size(), 3u);
  // The Call field sits right after the stamp, holding exactly kMaxCommentBytes 'A's.
  EXPECT_EQ(csv[1].find("," + std::string(kMaxCommentBytes, 'A') + ","), kCsvStamp.size());

  std::filesystem::remove(folder.File("varkvt.ini"));
  // With no writer the FIFO would block an ordinary open forever. The run must still finish, with
  // an empty Call field (",,").
  ASSERT_EQ(::mkfifo(folder.File("varkvt.ini").c_str(), 0600), 0);  // no writer will ever come
  const ProgramRun fifo = RunDecoder({"pass.kss"}, folder.Path());
  EXPECT_EQ(fifo.exitStatus, 0);
  EXPECT_TRUE(Lines(folder.Read("pass.csv"), "\r\n").at(1).starts_with(std::string(kCsvStamp) + ",,"));
}

// ---- JSON -------------------------------------------------------------------

TEST(DecodeProgram, JsonRecordHoldsTheDecodedFrame) {
  TempFolder folder;
  // Raw bytes whose values show rounding: 8.165, -29, 3.235, 0.495 ...
  const std::array<std::uint8_t, kChannelCount> raw{2, 255, 200, 7, 100, 37, 9};
  // EDAC 65535 gives FF FF in the dump; status bytes 129 and 0 give 81 and 00.
  folder.Write("pass.kss", Join({Stamp(), Telemetry(PayloadWith(raw, 65535, 129, 0))}));

  const ProgramRun run = RunDecoder({"--json", "pass.kss"}, folder.Path());

  ASSERT_EQ(run.exitStatus, 0);
  const std::string& json = run.out;
  EXPECT_TRUE(json.starts_with(R"({"log": "pass.kss", "records": [{"slot": 1, )")) << json;
  EXPECT_TRUE(json.ends_with(R"(}], "result": "ok", "record_count": 1})" "\n")) << json;
  EXPECT_EQ(JsonField(json, "timestamp", '"'), "\"" + std::string(kStampText) + "\"");
  EXPECT_EQ(JsonField(json, "edac", ','), "65535");
  EXPECT_EQ(JsonField(json, "status_low", ','), "129");
  EXPECT_EQ(JsonField(json, "status_high", ','), "0");
  EXPECT_EQ(JsonField(json, "hex_dump", '"'), "\"FF FF 81 00 00 02 00 FF 00 C8 00 07 00 64 00 25 00 09 \"");

  // Each value as the short decimal it is: raw * factor + offset, without binary noise.
  EXPECT_EQ(JsonField(json, "values", ']'), "[8.165, 930.3, -29, 7, 3.235, 1.66389, 0.495");
}

// raw * factor + offset worked out in decimal: the calibrations have at most
// five decimals, so in hundred-thousandths it is whole.
std::string DecimalValue(int channel, int raw) {
  // Each factor and offset is rounded to whole hundred-thousandths, which they are exactly, so the
  // rest of the work stays in integers.
  const auto scaled = [](double number) { return std::llround(number * 100'000); };
  const long long value = raw * scaled(Channels[channel].Factor) + scaled(Channels[channel].Offset);
  std::string fraction = std::to_string(std::llabs(value) % 100'000);
  fraction.insert(0, 5 - fraction.size(), '0');
  fraction.erase(fraction.find_last_not_of('0') + 1);
  // Trailing zeros are dropped: channel 1, raw 0 gives 3780000, fraction "80000", printed "37.8".
  // Channel 5, raw 37 gives 37 * 4497 = 166389, printed "1.66389".
  return (value < 0 ? "-" : "") + std::to_string(std::llabs(value) / 100'000) + (fraction.empty() ? "" : "." + fraction);
}

TEST(DecodeProgram, JsonValuesAreTheShortDecimalsOfEveryRawByte) {
  TempFolder folder;
  std::vector<Bytes> frames;
  for (int raw = 0; raw < 256; ++raw) {
    const auto b = static_cast<std::uint8_t>(raw);
    // Every channel gets the same raw byte. The EDAC is set to raw as well, so each frame differs.
    frames.push_back(Join({Stamp(), Telemetry(PayloadWith({b, b, b, b, b, b, b}, raw))}));
  }
  Bytes log;
  for (const Bytes& frame : frames) log.insert(log.end(), frame.begin(), frame.end());
  folder.Write("pass.kss", log);

  const ProgramRun run = RunDecoder({"--json", "--no-reports", "pass.kss"}, folder.Path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::size_t at = 0;
  for (int raw = 0; raw < 256; ++raw) {
    std::string expected = "\"values\": [";
    for (int c = 0; c < kChannelCount; ++c) expected += (c > 0 ? ", " : "") + DecimalValue(c, raw);
    // Searching from one past the last match steps through the records in log order, one per raw
    // value.
    at = run.out.find("\"values\": [", at);
    ASSERT_NE(at, std::string::npos) << "raw " << raw;
    // One character more than expected takes in the closing ']', so a value too many also fails.
    EXPECT_EQ(run.out.substr(at, expected.size() + 1), expected + "]") << "raw " << raw;
    ++at;
  }
}

TEST(DecodeProgram, JsonEscapesEveryTimestampByteAsOneCharacter) {
  TempFolder folder;
  // Quote, backslash, control characters, DEL, and bytes 0x80..0xFF (0xC0 escaped in the log).
  // Long runs of plain text around them, each side of a 16-byte stretch.
  const std::string plain(17, 'x');
  // The 17-byte runs of 'x' are longer than 16 bytes on each side of the special bytes. The 0xC0
  // byte must be escaped in the frame, since it is the FEND byte.
  const std::string text = plain + "A\"\\\x01\n\t\x7F\x80\xE9\xFF\xC0" + plain + "\"";
  folder.Write("pass.kss", Join({Stamp(text), Telemetry()}));

  const ProgramRun run = RunDecoder({"--json", "--no-reports", "pass.kss"}, folder.Path());

  EXPECT_EQ(JsonField(run.out, "timestamp", ','),
            "\"" + plain + R"(A\"\\\u0001\n\t\u007f)" "\xC2\x80\xC3\xA9\xC3\xBF\xC3\x80" + plain + "\\\"\"");
}

struct LogNameCase {
  const char* fileName;
  const char* json;
};

TEST(DecodeProgram, JsonLogNameIsValidUtf8) {
  const LogNameCase cases[] = {
      {"p\xC3\xA4ss.kss", "\"p\xC3\xA4ss.kss\""},   // UTF-8 passes through
      {"p\xE4ss.kss", "\"p\xC3\xA4ss.kss\""},       // a stray byte counts as Latin-1
      {"tab\there.kss", "\"tab\\there.kss\""},
  };
  // Each name gets its own folder, so every run sees one log only.
  for (const LogNameCase& c : cases) {
    TempFolder folder;
    folder.Write(c.fileName, kGoodLog);
    const ProgramRun run = RunDecoder({"--json", "--no-reports", c.fileName}, folder.Path());
    EXPECT_EQ(JsonField(run.out, "log", ','), c.json) << c.fileName;
  }
}

TEST(DecodeProgram, JsonOfAnAbortedLoadListsTheRecordsBeforeTheAbort) {
  TempFolder folder;
  // The third telemetry frame comes after the overlong frame and is never read.
  folder.Write("pass.kss", Join({Telemetry(), Telemetry(), TooLongFrame(), Telemetry()}));

  const ProgramRun run = RunDecoder({"--json", "pass.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.out.starts_with(R"({"log": "pass.kss", "records": [{"slot": 1, )")) << run.out;
  // JSON output lists the two records read before the abort, with result "no kiss file" and a
  // record count of 2. The exit status is 1.
  EXPECT_TRUE(run.out.ends_with(R"(}], "result": "no kiss file", "record_count": 2})" "\n")) << run.out;
  EXPECT_EQ(CountOf(run.out, "\"slot\": "), 2);
}

TEST(DecodeProgram, JsonOfAnUnreadableLogNamesTheError) {
  TempFolder folder;
  folder.Write("good.kss", kGoodLog);

  const ProgramRun run = RunDecoder({"--json", "--no-reports", "missing.kss", "good.kss"}, folder.Path());

  EXPECT_EQ(run.exitStatus, 2);
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  // An unreadable log gives one JSON line with the C library's error text. The next log is still
  // decoded, and the exit status is 2.
  EXPECT_EQ(lines[0], R"({"log": "missing.kss", "result": "error", "error": ")" + kNoEntry + "\"}");
  EXPECT_TRUE(lines[1].starts_with(R"({"log": "good.kss", "records": [{"slot": 1, )"));
  EXPECT_TRUE(lines[1].ends_with(R"(], "result": "ok", "record_count": 1})"));
}

// ---- Decimal mark -----------------------------------------------------------

// A German locale compiled into a folder of the test's own, so no system
// locale is needed; empty when the locale sources are not installed.
std::string CompileGermanLocale(const TempFolder& folder) {
  const std::string command = "localedef -i de_DE -f UTF-8 '" + folder.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
  // The folder path serves as LOCPATH. An empty result makes the test skip.
  return std::system(command.c_str()) == 0 ? folder.Path() : std::string();
}

struct MarkCase {
  const char* name;
  std::vector<std::string> environment;  // LOCPATH is added
  std::string csvValues;                 // channels 0 and 1 of the CSV line
  std::string tlmLine;
};

// The decimal mark follows the usual precedence: LC_ALL, then LC_NUMERIC, then LANG. A locale that
// cannot be loaded falls back to '.'. With ',' as the mark a CSV value holds the field separator
// and is quoted.
const MarkCase kMarkCases[] = {
    {"LC_ALL", {"LC_ALL=de_DE.UTF-8"}, "\"11,99\",\"387,80\"", "+10V Battery Bus   :  11,99 V"},
    {"LANG", {"LANG=de_DE.UTF-8"}, "\"11,99\",\"387,80\"", "+10V Battery Bus   :  11,99 V"},
    {"LC_NUMERIC before LANG", {"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}, "11.99,387.80", "+10V Battery Bus   :  11.99 V"},
    {"LC_ALL before LC_NUMERIC", {"LC_NUMERIC=de_DE.UTF-8", "LC_ALL=C"}, "11.99,387.80", "+10V Battery Bus   :  11.99 V"},
    {"locale not installed", {"LC_ALL=xx_YY.UTF-8"}, "11.99,387.80", "+10V Battery Bus   :  11.99 V"},
};

TEST(DecodeProgram, DecimalMarkComesFromTheLocale) {
  TempFolder locales;
  const std::string locPath = CompileGermanLocale(locales);
  if (locPath.empty()) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";

  for (const MarkCase& c : kMarkCases) {
    TempFolder folder;
    folder.Write("pass.kss", kGoodLog);
    RunOptions options;
    options.environment = c.environment;
    options.environment.push_back("LOCPATH=" + locPath);
    // The C library keeps a few bytes of its locale path for good when
    // LOCPATH is set; the leak checker of a sanitizer build is told so.
    options.environment.push_back("LSAN_OPTIONS=suppressions=" KVT_CLI_TEST_DIR "/locpath.supp");

    const ProgramRun run = RunDecoder({"--comment", "QX1AB", "pass.kss"}, folder.Path(), options);

    ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.err;
    // The compared prefix is the stamp, ",QX1AB," (7 characters) and the two channel values.
    EXPECT_EQ(Lines(folder.Read("pass.csv"), "\r\n").at(1).substr(0, kCsvStamp.size() + 7 + c.csvValues.size()),
              std::string(kCsvStamp) + ",QX1AB," + c.csvValues)
        << c.name;
    EXPECT_NE(folder.Read("pass.tlm").find(c.tlmLine + "\r\n"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace kvt::clitest
