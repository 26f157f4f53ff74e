// zevorin-kvt-decode --live against a KISS server of the test's own: what it
// prints and records must be what an offline decode of the recorded log gives.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <thread>

#include "cli/program_run.h"
#include "support/case_names.h"
#include "support/kiss_server.h"
#include "support/log_fixtures.h"
#include "support/test_http_server.h"

namespace kvt::clitest {
namespace {

using fixtures::Bytes;
using fixtures::operator+;
using fixtures::TempFolder;

constexpr std::int64_t kPassStart = 1206800551250;  // 2008-03-29 14:22:31.250 UTC

using logmaker::ModemTime;

Bytes TelemetryAx25(int edac, std::uint8_t battery) {
  return logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 0x81, 0x42, {battery, 2, 3, 4, 5, 6, 7}));
}

Bytes Kiss(std::uint8_t command, const Bytes& ax25) { return logmaker::ModemFrame(command, ax25); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The record objects of an offline --json decode: the text between "records": [ and ]
std::vector<std::string> OfflineRecords(const std::string& json) {
  const std::string start = "\"records\": [";
  const auto from = json.find(start) + start.size();
  const auto to = json.rfind("], \"result\"");
  std::vector<std::string> records;
  const std::string list = json.substr(from, to - from);
  for (std::size_t at = 0; at < list.size();) {
    const auto end = list.find("}, {", at);
    records.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
    at = end == std::string::npos ? list.size() : end + 3;
  }
  return records;
}

// Waits until `done` holds (false after 10 s).
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Ends the program however the test's steps went: a failed step must not leave it running.
class StopsWith {
 public:
  StopsWith(pid_t program, int signal) : program_(program), signal_(signal) {}
  ~StopsWith() { ::kill(program_, signal_); }
  StopsWith(const StopsWith&) = delete;
  StopsWith& operator=(const StopsWith&) = delete;

 private:
  pid_t program_;
  int signal_;
};

std::string Address(const fixtures::KissServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

// The main promise: the records printed as they come are those an offline
// decode of the recorded log gives, slots, timestamps, values and hex dumps
// alike; the log holds each frame as our station writes them, and the
// reports are those of an offline decode.
TEST(LiveProgram, RecordsAndPrintsWhatAnOfflineDecodeGives) {
  TempFolder folder;
  fixtures::KissServer server;
  // Modem times for most frames; escapes, noise, another command and a frame of another station.
  const Bytes other = [] {
    const Bytes body = logmaker::DataFrameBody("APRS", 0, "QX2DE", 0, logmaker::AsBytes(">hello"));
    return Bytes(body.begin() + 1, body.end());
  }();
  const Bytes stream = Bytes{'n', 'o', 'i', 's', 'e'} + ModemTime(kPassStart) + Kiss(0x00, TelemetryAx25(1, 0xC0)) +
                       ModemTime(kPassStart + 2000) + Kiss(0x00, other) + Kiss(0x06, Bytes{1}) +
                       ModemTime(kPassStart + 5000) + Kiss(0x00, TelemetryAx25(0xDBDB, 0xDB));
  Bytes expected;
  AppendReceivedFrame(expected, kPassStart, TelemetryAx25(1, 0xC0));
  AppendReceivedFrame(expected, kPassStart + 2000, other);
  AppendReceivedFrame(expected, kPassStart + 5000, TelemetryAx25(0xDBDB, 0xDB));

  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    const StopsWith stop(program, SIGINT);
    ASSERT_TRUE(server.Accept());
    // One byte at a time at first, then the rest at once.
    for (std::size_t i = 0; i < 40; ++i) server.Send(std::span(stream).subspan(i, 1));
    server.Send(std::span(stream).subspan(40));
    EXPECT_TRUE(WaitFor([&] { return folder.Read("rec.kss").size() >= expected.size(); }));
  };
  const ProgramRun live =
      RunDecoder({"--live", Address(server), "--record", "rec.kss", "--json", "--comment", "QX1AB"}, folder.Path(),
                 options);

  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_EQ(folder.Read("rec.kss"), std::string(expected.begin(), expected.end()));
  EXPECT_NE(live.err.find("connected to 127.0.0.1:"), std::string::npos) << live.err;
  EXPECT_NE(live.err.find("stopped: 3 frames received, 2 telemetry records"), std::string::npos) << live.err;

  const std::string liveTlm = folder.Read("rec.tlm");
  const std::string liveCsv = folder.Read("rec.csv");
  const ProgramRun offline = RunDecoder({"--json", "--comment", "QX1AB", "rec.kss"}, folder.Path());
  ASSERT_EQ(offline.exitStatus, 0);
  EXPECT_EQ(Lines(live.out), OfflineRecords(offline.out));
  EXPECT_EQ(Lines(live.out).size(), 2u);
  EXPECT_EQ(folder.Read("rec.tlm"), liveTlm);
  EXPECT_EQ(folder.Read("rec.csv"), liveCsv);
}

// Refused, then lost: the program tries again with growing delays and goes
// on recording into the same log; an existing log's reports are made anew.
TEST(LiveProgram, KeepsTryingAndGoesOnWithTheSameLog) {
  TempFolder folder;
  fixtures::KissServer server;
  server.StopListening();
  Bytes earlier;
  AppendReceivedFrame(earlier, kPassStart - 60000, TelemetryAx25(7, 7));
  folder.Write("rec.kss", earlier);

  RunOptions options;
  options.stderrPath = folder.File("err.txt");
  options.whileRunning = [&](pid_t program) {
    const StopsWith stop(program, SIGTERM);
    EXPECT_TRUE(FileHoldsWithin(options.stderrPath, "Connection refused", std::chrono::seconds(20)));  // refused once
    server.Listen();
    ASSERT_TRUE(server.Accept());
    server.Send(ModemTime(kPassStart) + Kiss(0x00, TelemetryAx25(8, 8)));
    EXPECT_TRUE(WaitFor([&] { return folder.Read("rec.kss").size() >= 2 * earlier.size(); }));
    server.Disconnect();
    ASSERT_TRUE(server.Accept());  // after the first retry delay
    server.Send(ModemTime(kPassStart + 5000) + Kiss(0x00, TelemetryAx25(9, 9)));
    EXPECT_TRUE(WaitFor([&] { return folder.Read("rec.kss").size() >= 3 * earlier.size(); }));
  };
  const ProgramRun live = RunDecoder({"--live", Address(server), "--record", "rec.kss"}, folder.Path(), options);

  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_NE(live.err.find("no connection (Connection refused); retrying in 1 s"), std::string::npos) << live.err;
  EXPECT_NE(live.err.find("no connection (the modem closed the connection); retrying in 1 s"), std::string::npos)
      << live.err;
  EXPECT_EQ(Lines(live.out).size(), 2u);  // the records that came, not the log's earlier one
  EXPECT_TRUE(live.out.starts_with("2008-03-29 14:22:31.250 UTC  EDAC 8  8.30 V")) << live.out;
  const ProgramRun offline = RunDecoder({"--no-reports", "rec.kss"}, folder.Path());
  EXPECT_NE(offline.out.find("3 telemetry records, 3 timestamp frames"), std::string::npos) << offline.out;
  const std::string csv = folder.Read("rec.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);  // the header and the log's three records
}

// Each telemetry frame received goes to the telemetry database, with its reception time.
TEST(LiveProgram, SharesEachTelemetryFrameReceived) {
  TempFolder folder;
  fixtures::KissServer server;
  sharetest::TestHttpServer database;
  RunOptions options;
  options.environment.push_back("XDG_DATA_HOME=" + folder.File("data"));  // the queue on disk
  options.whileRunning = [&](pid_t program) {
    const StopsWith stop(program, SIGINT);
    ASSERT_TRUE(server.Accept());
    server.Send(ModemTime(kPassStart) + Kiss(0x00, TelemetryAx25(1, 1)) + Kiss(0x00, Bytes{0x82, 0x40}));
    EXPECT_TRUE(database.WaitForRequests(1));
  };
  const ProgramRun live = RunDecoder({"--live", Address(server), "--share", database.Url(), "--norad", "99999",
                                      "--callsign", "QX1AB", "--position", "49.73145,8.95564"},
                                     folder.Path(), options);

  EXPECT_EQ(live.exitStatus, 0) << live.err;
  const std::vector<std::string> bodies = database.DeliveredBodies();
  ASSERT_EQ(bodies.size(), 1u);  // the other frame is no telemetry
  EXPECT_NE(bodies[0].find("timestamp=2008-03-29T14%3A22%3A31.250Z"), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("source=QX1AB"), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("noradID=99999"), std::string::npos) << bodies[0];
}

// Frames of 300 to 2,000 bytes among telemetry frames (Dire Wolf passes
// frames of about 2 KB): those longer than a log frame can hold are not
// recorded and named once; the reception goes on, and the log decodes to
// exactly the streamed records.
TEST(LiveProgram, FramesTooLongForALogAreNamedOnceAndReceptionGoesOn) {
  TempFolder folder;
  fixtures::KissServer server;
  Bytes stream, expected;
  int edac = 1;
  for (const std::size_t length : {300u, 510u, 511u, 600u, 1000u, 2000u}) {
    const Bytes telemetry = TelemetryAx25(edac, static_cast<std::uint8_t>(edac));
    stream = stream + ModemTime(kPassStart + edac * 1000) + Kiss(0x00, telemetry) +
             ModemTime(kPassStart + edac * 1000 + 500) + Kiss(0x00, Bytes(length, 0xC0));
    AppendReceivedFrame(expected, kPassStart + edac * 1000, telemetry);
    if (length <= 510) AppendReceivedFrame(expected, kPassStart + edac * 1000 + 500, Bytes(length, 0xC0));
    ++edac;
  }
  stream = stream + ModemTime(kPassStart + 60000) + Kiss(0x00, TelemetryAx25(99, 99));
  AppendReceivedFrame(expected, kPassStart + 60000, TelemetryAx25(99, 99));

  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    const StopsWith stop(program, SIGINT);
    ASSERT_TRUE(server.Accept());
    server.Send(stream);
    EXPECT_TRUE(WaitFor([&] { return folder.Read("rec.kss").size() >= expected.size(); }));
  };
  const ProgramRun live =
      RunDecoder({"--live", Address(server), "--record", "rec.kss", "--json"}, folder.Path(), options);

  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_EQ(folder.Read("rec.kss"), std::string(expected.begin(), expected.end()));
  const std::string named = "frame of 511 bytes from 127.0.0.1 not recorded: longer than a log frame can hold";
  EXPECT_NE(live.err.find(named), std::string::npos) << live.err;
  EXPECT_EQ(live.err.find("not recorded: longer"), live.err.rfind("not recorded: longer")) << "named once: " << live.err;
  EXPECT_NE(live.err.find("4 frames not recorded"), std::string::npos) << live.err;
  const ProgramRun offline = RunDecoder({"--json", "--no-reports", "rec.kss"}, folder.Path());
  ASSERT_EQ(offline.exitStatus, 0) << offline.out;
  EXPECT_EQ(Lines(live.out), OfflineRecords(offline.out));
  EXPECT_EQ(Lines(live.out).size(), 7u);
}

// A log cut inside a frame (a crash while it was written), then recorded
// into: its whole frames keep their records, the torn frame's bytes are kept
// beside it, and every frame received decodes.
TEST(LiveProgram, ATornLogIsMendedBeforeItIsAppendedTo) {
  TempFolder folder;
  fixtures::KissServer server;
  Bytes earlier;
  AppendReceivedFrame(earlier, kPassStart - 60000, TelemetryAx25(7, 7));
  AppendReceivedFrame(earlier, kPassStart - 50000, TelemetryAx25(8, 0xDB));
  AppendReceivedFrame(earlier, kPassStart - 40000, TelemetryAx25(9, 9));
  // The last data frame without its last bytes: the log is cut back to where it begins.
  const Bytes torn(earlier.begin(), earlier.end() - 3);
  const std::size_t whole = earlier.size() - fixtures::Framed(Bytes{0} + TelemetryAx25(9, 9)).size();
  folder.Write("rec.kss", torn);
  const ProgramRun before = RunDecoder({"--json", "--no-reports", "rec.kss"}, folder.Path());

  Bytes received;
  AppendReceivedFrame(received, kPassStart, TelemetryAx25(10, 10));
  AppendReceivedFrame(received, kPassStart + 1000, TelemetryAx25(11, 11));
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    const StopsWith stop(program, SIGINT);
    ASSERT_TRUE(server.Accept());
    server.Send(ModemTime(kPassStart) + Kiss(0x00, TelemetryAx25(10, 10)) + ModemTime(kPassStart + 1000) +
                Kiss(0x00, TelemetryAx25(11, 11)));
    EXPECT_TRUE(WaitFor([&] { return folder.Read("rec.kss").size() >= whole + received.size(); }));
  };
  const ProgramRun live =
      RunDecoder({"--live", Address(server), "--record", "rec.kss", "--json"}, folder.Path(), options);

  EXPECT_EQ(live.exitStatus, 0) << live.err;
  const std::string side = "rec.kss.torn-" + std::to_string(whole);
  EXPECT_EQ(folder.Read(side), std::string(torn.begin() + static_cast<long>(whole), torn.end()));
  EXPECT_NE(live.err.find(side), std::string::npos) << live.err;
  const ProgramRun after = RunDecoder({"--json", "--no-reports", "rec.kss"}, folder.Path());
  ASSERT_EQ(after.exitStatus, 0);
  std::vector<std::string> expected = OfflineRecords(before.out);
  expected.resize(2);  // the torn frame gives none
  for (const std::string& record : Lines(live.out)) expected.push_back(record);
  EXPECT_EQ(OfflineRecords(after.out), expected);
  EXPECT_EQ(Lines(live.out).size(), 2u);
}

// The log is never written through a symbolic link, and a file that is no
// KISS log is not recorded into.
TEST(LiveProgram, RefusesALinkAndAFileThatIsNoKissLog) {
  TempFolder folder;
  folder.Write("notes.txt", std::string_view("my notes\n"));
  ASSERT_EQ(::symlink("notes.txt", folder.File("link.kss").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.kss", folder.File("dangling.kss").c_str()), 0);
  struct Case {
    const char* log;
    const char* errPart;
  };
  for (const Case& c : {Case{"link.kss", "symbolic link"}, Case{"dangling.kss", "symbolic link"},
                        Case{"notes.txt", "is no KISS log"}}) {
    const ProgramRun live = RunDecoder({"--live", "127.0.0.1:1", "--record", c.log}, folder.Path());
    EXPECT_EQ(live.exitStatus, 2) << c.log;
    EXPECT_NE(live.err.find(c.errPart), std::string::npos) << c.log << ": " << live.err;
  }
  EXPECT_EQ(folder.Read("notes.txt"), "my notes\n");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"dangling.kss", "link.kss", "notes.txt"}));
}

// A stop signal while an existing log's frames are read again leaves its
// reports as they were, says so, and the exit status names the signal.
TEST(LiveProgram, AStopSignalDuringTheRereadLeavesTheReportsAsTheyWere) {
  TempFolder folder;
  Bytes one;
  AppendReceivedFrame(one, kPassStart, TelemetryAx25(1, 1));
  Bytes log;
  log.reserve(one.size() * 400000);
  for (int i = 0; i < 400000; ++i) log.insert(log.end(), one.begin(), one.end());
  folder.Write("big.kss", log);
  folder.Write("big.tlm", std::string_view("the old report"));
  folder.Write("big.csv", std::string_view("the old table"));

  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    EXPECT_TRUE(WaitFor([&] { return folder.Read("big.csv") != "the old table" || folder.Names().size() > 3; }));
    ::kill(program, SIGTERM);
  };
  const ProgramRun live = RunDecoder({"--live", "127.0.0.1:1", "--record", "big.kss"}, folder.Path(), options);

  EXPECT_EQ(live.exitStatus, 128 + SIGTERM) << live.err;
  EXPECT_NE(live.err.find("reports were left as they were"), std::string::npos) << live.err;
  EXPECT_EQ(folder.Read("big.tlm"), "the old report");
  EXPECT_EQ(folder.Read("big.csv"), "the old table");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"big.csv", "big.kss", "big.tlm"}));
}

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string errPart;
};

const UsageCase kUsageCases[] = {
    {"no port", {"--live", "localhost"}, "'--live' needs HOST:PORT"},
    {"port out of range", {"--live", "localhost:70000"}, "from 1 to 65535"},
    {"an open bracket", {"--live", "[::1"}, "HOST:PORT or [IPV6]:PORT"},
    {"empty brackets", {"--live", "[]:8001"}, "HOST:PORT or [IPV6]:PORT"},
    {"brackets without a port", {"--live", "[::1]"}, "HOST:PORT or [IPV6]:PORT"},
    {"IPv6 without brackets", {"--live", "::1:8001"}, "[IPV6]:PORT"},
    {"a log too", {"--live", "localhost:8001", "pass.kss"}, "--live takes no LOG"},
    {"record without live", {"--record", "rec.kss", "pass.kss"}, "go with --live"},
    {"kiss port out of range", {"--live", "localhost:8001", "--kiss-port", "16"}, "from 0 to 15"},
    {"share without position", {"--live", "localhost:8001", "--share", "http://127.0.0.1:1/", "--norad", "1"},
     "--share needs --norad N and --position"},
};

class LiveUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(LiveUsage, IsAUsageError) {
  TempFolder folder;
  const ProgramRun run = RunDecoder(GetParam().arguments, folder.Path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find(GetParam().errPart), std::string::npos) << run.err;
  EXPECT_TRUE(folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveUsage, testing::ValuesIn(kUsageCases), fixtures::CaseName());

}  // namespace
}  // namespace kvt::clitest
