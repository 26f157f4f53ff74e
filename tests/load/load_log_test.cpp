// The load over whole logs: frames, slots, the end of the file, the
// 512-position limit, and what the host is told.

#include "load/load_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <numeric>
#include <set>

#include "support/case_names.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// A telemetry frame told apart by its EDAC counter.
Bytes Telemetry(std::uint16_t edac) { return fixtures::TelemetryFrame(edac, 0, 0, {1, 2, 3, 4, 5, 6, 7}); }

// Drops the last byte, which in the fixtures' frames is the closing FEND, so the frame stays open
// until the next FEND or the end of the log.
Bytes WithoutClosingFend(Bytes frame) {
  frame.pop_back();
  return frame;
}

// What one load gave: the summary and, for each filled slot in slot order, the EDAC counter and
// timestamp read back from the host.
struct Loaded {
  LoadSummary summary;
  std::vector<int> edacs;  // of slots 1..RecordCount
  std::vector<std::string> timestamps;
};

// Writes the log to log.kss in a fresh temporary folder, loads it without naming a log kind, then
// reads the host's records from slot 1 up to its count; the folder goes away when this returns.
Loaded Load(LogFramer& framer, const Bytes& log, fixtures::RecordingHost& host) {
  fixtures::TempFolder dir;
  const std::string path = dir.File("log.kss");
  fixtures::WriteFile(path, log);
  Loaded loaded{LoadLog(framer, path, host), {}, {}};
  for (int n = 1; n <= host.records.Count(); ++n) {
    loaded.edacs.push_back(host.records.Record(n).edac);
    loaded.timestamps.push_back(host.records.Record(n).timestamp);
  }
  return loaded;
}

// One row: the log's bytes, the EDAC counters expected in slots 1, 2, ..., and the fewest yields
// the host must see.
struct LoadCase {
  const char* name;
  Bytes log;
  std::vector<int> edacs;
  int frames;  // yields: one per frame
};

// In the shared-delimiters row, the FEND opening frame 2 closes frame 1, so frame 2's body lies
// outside any frame and is skipped, and the FEND opening frame 3 starts the next frame: two
// frames, slots 1 and 3. The empty frame counts for yields but fills no slot, and a frame left
// open is closed by the end of the file.
const LoadCase kLoadCases[] = {
    {"empty file", {}, {}, 0},
    {"no FEND at all", Bytes{0x00, 0x41, 0xDB, 0xDC}, {}, 0},
    {"empty frame", Bytes{0xC0, 0xC0}, {}, 1},
    {"two frames, the second closed by the last byte", Telemetry(1) + Telemetry(2), {1, 2}, 2},
    {"the second frame lacks its closing FEND", Telemetry(1) + WithoutClosingFend(Telemetry(2)), {1, 2}, 2},
    {"the only frame lacks its closing FEND", WithoutClosingFend(Telemetry(7)), {7}, 1},
    {"bytes between frames are skipped", Bytes{0x41, 0x42} + Telemetry(1) + Bytes{0x0D, 0x0A} + Telemetry(2),
     {1, 2}, 2},
    // One FEND closing a frame and opening the next: the next is lost.
    {"shared delimiters lose every second frame",
     WithoutClosingFend(Telemetry(1)) + WithoutClosingFend(Telemetry(2)) + Telemetry(3), {1, 3}, 2},
    {"other frames are ignored",
     fixtures::Framed(fixtures::DataFrameContents("APRS", "QX7ZZ", fixtures::BytesOf("hello"))) +
         fixtures::Framed(Bytes{0x05, 0x01}) + Telemetry(4),
     {4}, 3},
};

class LogLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(LogLoad, FillsOneSlotPerTelemetryFrame) {
  const LoadCase& c = GetParam();
  LogFramer framer;
  fixtures::RecordingHost host;
  // Report writing is switched off here; the sample-reports test loads with the switch on and gets
  // its report files.
  host.reportSwitch = false;
  const Loaded loaded = Load(framer, c.log, host);
  EXPECT_EQ(loaded.summary.result, LoadResult::Finished);
  EXPECT_EQ(loaded.summary.recordCount, static_cast<int>(c.edacs.size()));
  EXPECT_EQ(loaded.edacs, c.edacs);
  // Slots reach the host in order from 1, one per telemetry record: three records mean the host
  // saw 1, 2, 3.
  std::vector<int> slots(c.edacs.size());
  std::iota(slots.begin(), slots.end(), 1);
  EXPECT_EQ(host.slots, slots);
  EXPECT_GE(host.yields, c.frames);  // after every frame, and after each stretch of bytes
  EXPECT_EQ(host.events.back(), "LoadEnded");
  EXPECT_TRUE(host.failures.empty());
  // Every byte counts as read, also when the last frame is closed by the end of the file rather
  // than by a FEND.
  EXPECT_EQ(loaded.summary.bytesRead, c.log.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLoad, testing::ValuesIn(kLoadCases), fixtures::CaseName());

TEST(LogLoad, RecordsCarryTheLastTimestampBeforeThem) {
  LogFramer framer;
  fixtures::RecordingHost host;
  // Record 1 comes before any timestamp frame and carries an empty text; records 2 and 3 carry the
  // one before them. The cut-off timestamp frame at the end still counts, making two, though no
  // record follows it.
  const Bytes log = Telemetry(1) + fixtures::TimestampFrame("[RX] 2008-03-29 14:22:31 UTC") + Telemetry(2) +
                    Telemetry(3) + WithoutClosingFend(fixtures::TimestampFrame("cut off"));
  host.reportSwitch = false;
  const Loaded loaded = Load(framer, log, host);
  EXPECT_EQ(loaded.timestamps,
            (std::vector<std::string>{"", "[RX] 2008-03-29 14:22:31 UTC", "[RX] 2008-03-29 14:22:31 UTC"}));
  EXPECT_EQ(loaded.summary.timestampFrames, 2u);
}

TEST(LogLoad, BinaryTimestampFramesGiveTheirReceptionTime) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // As a modem writes it: command 9, then 2008-03-29 14:22:31.250 UTC in milliseconds, big-endian.
  const Bytes binary = fixtures::Framed(Bytes{0x09, 0x00, 0x00, 0x01, 0x18, 0xFA, 0xEB, 0x0D, 0x52});
  // The record after the binary frame gets its reception time as text, with milliseconds.
  const Loaded loaded = Load(framer, binary + Telemetry(1), host);
  EXPECT_EQ(loaded.timestamps, std::vector<std::string>{"[RX] 2008-03-29 14:22:31.250 UTC"});
}

TEST(LogLoad, TellsTheHostInOrder) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  Load(framer, Telemetry(1) + Telemetry(2), host);
  // Two telemetry frames give the middle event only once.
  EXPECT_EQ(host.events, (std::vector<std::string>{"LoadStarted", "ZVORIN -> RADIRO", "LoadEnded"}));
}

TEST(LogLoad, YieldsWithTheRecordsDecodedSoFar) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  std::vector<int> seen;
  host.onYield = [&](int) {
    seen.push_back(host.records.Count());
    return LoadControl::Continue;
  };
  // The timestamp frame yields too, with the count still 1.
  Load(framer, Telemetry(1) + fixtures::TimestampFrame("t") + Telemetry(2), host);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 2}));  // after each frame, then at the end of the bytes
}

TEST(LogLoad, FrameOfMoreThan512PositionsAbortsAndKeepsEarlierRecords) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  const Bytes head = Telemetry(1) + Telemetry(2);
  // 600 bytes of 0x41 after an opening FEND: the frame passes 512 positions long before its
  // closing FEND, and the third telemetry frame is never reached.
  const Bytes log = head + Bytes{0xC0} + Bytes(600, 0x41) + Bytes{0xC0} + Telemetry(3);
  const Loaded loaded = Load(framer, log, host);
  EXPECT_EQ(loaded.summary.result, LoadResult::NoKissFile);
  EXPECT_EQ(loaded.edacs, (std::vector<int>{1, 2}));
  // The opening FEND, then the 513th position is the 513th byte after it.
  EXPECT_EQ(loaded.summary.abortOffset, head.size() + 1 + 512);
  // The abort reaches the host as its own event, and the load still ends with LoadEnded.
  EXPECT_EQ(host.events, (std::vector<std::string>{"LoadStarted", "ZVORIN -> RADIRO", "no kiss file", "LoadEnded"}));
}

TEST(LogLoad, FrameThatRunsPast512IntoTheEndOfTheLogAbortsAtItsLastByte) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // 513 bytes, offsets 0 to 512: the frame's bytes end with the file, and the abort is placed at
  // its last byte, not past it.
  const Bytes log = Bytes{0xC0} + Bytes(512, 0x41);
  const Loaded loaded = Load(framer, log, host);
  EXPECT_EQ(loaded.summary.result, LoadResult::NoKissFile);
  EXPECT_EQ(loaded.summary.abortOffset, 512u);
}

TEST(LogLoad, EachLoadTellsOnlyItsOwnRecords) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // Same framer and host for both loads: after three slots here, the second load must start again
  // at slot 1.
  Load(framer, Telemetry(1) + Telemetry(2) + Telemetry(3), host);
  const Loaded second = Load(framer, Telemetry(9), host);
  EXPECT_EQ(second.summary.recordCount, 1);
  EXPECT_EQ(second.edacs, (std::vector<int>{9}));
}

TEST(LogLoad, AnEscapeLeftPendingByAnEarlierLoadIsForgotten) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // The frame ends right after an escape byte, leaving the framer waiting for the byte it escapes.
  Load(framer, Bytes{0xC0, 0x00, 0xDB, 0xC0}, host);
  ASSERT_TRUE(framer.EscapePending());
  // Unescaped 0xDC right after the opening FEND: a pending escape would discard it.
  Load(framer, Bytes{0xC0, 0xDC, 0xC0}, host);
  // Length 2 with 0xDC at index 1 shows the byte was kept as it stands, so the new load cleared
  // the escape before reading.
  EXPECT_EQ(framer.Buffer().length, 2);
  EXPECT_EQ(framer.Buffer()[1], 0xDC);
}

TEST(LogLoad, HostCanStopTheLoadAtAFrame) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // The second yield comes after the second frame: slots 1 and 2 are filled and frame 3 is never
  // decoded.
  host.onYield = [](int yield) { return yield == 2 ? LoadControl::Stop : LoadControl::Continue; };
  const Loaded loaded = Load(framer, Telemetry(1) + Telemetry(2) + Telemetry(3), host);
  EXPECT_EQ(loaded.summary.result, LoadResult::Interrupted);
  EXPECT_EQ(loaded.edacs, (std::vector<int>{1, 2}));
  EXPECT_EQ(host.events.back(), "LoadEnded");
}

// A long stretch without any FEND still gives the host its turns, and its
// Stop ends the load there (a window must stay usable, and Exit must work).
TEST(LogLoad, BytesOutsideFramesYieldToo) {
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  host.onYield = [](int yield) { return yield == 3 ? LoadControl::Stop : LoadControl::Continue; };
  // 4 MiB of 0x41 and no FEND: yields still come while the bytes are read in stretches, and a Stop
  // at the third ends the load before the end of the file; no yield follows it.
  const Loaded loaded = Load(framer, Bytes(4 * 1024 * 1024, 0x41), host);
  EXPECT_EQ(host.yields, 3);
  EXPECT_EQ(loaded.summary.result, LoadResult::Interrupted);
  EXPECT_LT(loaded.summary.bytesRead, 4u * 1024 * 1024);
}

TEST(LogLoad, LogThatCannotBeOpenedTellsTheHostOnly) {
  fixtures::TempFolder dir;
  // A FIFO with no writer, used to show a log of the wrong kind is refused before it is opened.
  ASSERT_EQ(::mkfifo(dir.File("fifo.kss").c_str(), 0600), 0);
  struct Case {
    std::string path;
    LogKind kind;
    int error;
  };
  // The missing file and the folder itself fail with their errno; the FIFO asked for as a regular
  // file reports error number 0, yet still with a system text.
  const Case cases[] = {{dir.File("missing.kss"), LogKind::FileOrFifo, ENOENT},
                        {dir.Path(), LogKind::FileOrFifo, EISDIR},
                        // Without a writer, opening it to read would wait for ever.
                        {dir.File("fifo.kss"), LogKind::RegularFile, 0}};
  for (const Case& c : cases) {
    LogFramer framer;
    fixtures::RecordingHost host;
    const LoadSummary summary = LoadLog(framer, c.path, host, c.kind);
    EXPECT_EQ(summary.result, LoadResult::LogUnreadable);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].errorNumber, c.error);
    EXPECT_EQ(host.failures[0].path, c.path);
    EXPECT_FALSE(host.failures[0].systemText.empty());
    // An unreadable log never starts a load: the host gets the failure and no event.
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(ExitStatusOf(summary), 2);
  }
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"fifo.kss"}));  // no report files either
}

TEST(LogLoad, ExitStatusOfALoad) {
  struct Case {
    LoadResult result;
    bool ioFailed;
    ReportRefusal refusal;
    int status;
  };
  // Status 0 when finished, also when reports were refused as being the log itself; 1 for
  // NoKissFile without an I/O failure; 2 for an I/O failure, an unreadable log, or reports refused
  // as a link or locked.
  const Case cases[] = {
      {LoadResult::Finished, false, ReportRefusal::None, 0},
      {LoadResult::Finished, false, ReportRefusal::SameAsLog, 0},
      {LoadResult::NoKissFile, false, ReportRefusal::None, 1},
      {LoadResult::NoKissFile, true, ReportRefusal::None, 2},
      {LoadResult::Finished, false, ReportRefusal::Link, 2},
      {LoadResult::Finished, false, ReportRefusal::Locked, 2},
      {LoadResult::LogUnreadable, true, ReportRefusal::None, 2},
  };
  for (const Case& c : cases) {
    LoadSummary summary;
    summary.result = c.result;
    summary.ioFailed = c.ioFailed;
    summary.reportsRefused = c.refusal;
    EXPECT_EQ(ExitStatusOf(summary), c.status);
  }
}

}  // namespace
}  // namespace kvt
