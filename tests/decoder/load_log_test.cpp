// The loading pass over whole logs: frames, slots, the end of the file, the
// 512-position limit, and what the host is told.

#include "decoder/load_log.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/case_names.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// A telemetry frame told apart by its EDAC counter.
Bytes Telemetry(std::uint16_t edac) { return fixtures::TelemetryFrame(edac, 0, 0, {1, 2, 3, 4, 5, 6, 7}); }

// Drops the last byte, the closing FEND of a fixture frame, so the frame runs on into whatever
// bytes follow it or into the end of the file.
Bytes WithoutClosingFend(Bytes frame) {
  frame.pop_back();
  return frame;
}

// Holds the summary of one load together with each slot's EDAC and timestamp, read back from the
// table in slot order starting at 1.
struct Loaded {
  LoadSummary summary;
  std::vector<int> edacs;  // of slots 1..RecordCount
  std::vector<std::string> timestamps;
};

// LoadLog reads a real file, so the log is first written into a fresh temporary directory. Slots
// are read from 1 up to RecordCount, so a load that fills nothing gives empty vectors.
Loaded Load(DecodingState& state, const Bytes& log, fixtures::RecordingHost& host) {
  fixtures::TempDir dir;
  const std::string path = dir.File("log.kss");
  fixtures::WriteFile(path, log);
  Loaded loaded{LoadLog(state, path, host), {}, {}};
  for (int n = 1; n <= state.RecordCount; ++n) {
    loaded.edacs.push_back(state.Records.Record(n).Edac);
    loaded.timestamps.push_back(state.Records.Record(n).Timestamp);
  }
  return loaded;
}

// frames counts every frame the loader yields for, including empty and non-telemetry ones. edacs
// lists only the slots that telemetry frames fill.
struct PassCase {
  const char* name;
  Bytes log;
  std::vector<int> edacs;
  int frames;  // yields: one per frame
};

// Trace of the shared-delimiter case: frame 2's opening FEND closes frame 1. Frame 2's own bytes
// then fall outside any frame and are skipped. Telemetry(3)'s opening FEND starts a frame again,
// so there are two yields and the slots hold 1 and 3.
const PassCase kPassCases[] = {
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

class Pass : public testing::TestWithParam<PassCase> {};

TEST_P(Pass, FillsOneSlotPerTelemetryFrame) {
  const PassCase& c = GetParam();
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  const Loaded loaded = Load(state, c.log, host);
  // The result is Finished even for a file with no FEND at all.
  EXPECT_EQ(loaded.summary.result, LoadResult::Finished);
  EXPECT_EQ(state.RecordCount, static_cast<int>(c.edacs.size()));
  EXPECT_EQ(state.Records.Count(), state.RecordCount);
  EXPECT_EQ(loaded.edacs, c.edacs);
  EXPECT_EQ(host.yields, c.frames);
  // LoadFinished is the last event whatever the log held.
  EXPECT_EQ(host.events.back(), "LoadFinished");
  EXPECT_TRUE(host.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Pass, testing::ValuesIn(kPassCases), fixtures::CaseName());

// Record 1 comes before any timestamp frame, so its text is empty. Records 2 and 3 both take the
// one timestamp before them. The cut-off timestamp frame at the end fills no slot but is still
// counted, which makes two.
TEST(Pass, RecordsCarryTheLastTimestampBeforeThem) {
  DecodingState state;
  fixtures::RecordingHost host;
  const Bytes log = Telemetry(1) + fixtures::TimestampFrame("[RX] 2008-03-29 14:22:31 UTC") + Telemetry(2) +
                    Telemetry(3) + WithoutClosingFend(fixtures::TimestampFrame("cut off"));
  host.reportSwitch = false;
  const Loaded loaded = Load(state, log, host);
  EXPECT_EQ(loaded.timestamps,
            (std::vector<std::string>{"", "[RX] 2008-03-29 14:22:31 UTC", "[RX] 2008-03-29 14:22:31 UTC"}));
  EXPECT_EQ(loaded.summary.timestampFrames, 2u);
}

TEST(Pass, TellsTheHostInOrder) {
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  Load(state, Telemetry(1) + Telemetry(2), host);
  EXPECT_EQ(host.events, (std::vector<std::string>{"LoadStarted", "ZVORIN -> RADIRO", "LoadFinished"}));
}

// The yield comes after the frame's record is stored: the timestamp frame yields with the count
// still at 1.
TEST(Pass, YieldsWithTheRecordsCountedSoFar) {
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  std::vector<int> seen;
  host.onYield = [&](int) { seen.push_back(state.RecordCount); };
  Load(state, Telemetry(1) + fixtures::TimestampFrame("t") + Telemetry(2), host);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
}

// The 600-byte frame passes 512 positions, so loading stops there and Telemetry(3) is never read.
// Slots 1 and 2, filled before the long frame, stay.
TEST(Pass, FrameOfMoreThan512PositionsAbortsAndKeepsEarlierRecords) {
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  const Bytes head = Telemetry(1) + Telemetry(2);
  const Bytes log = head + Bytes{0xC0} + Bytes(600, 0x41) + Bytes{0xC0} + Telemetry(3);
  const Loaded loaded = Load(state, log, host);
  EXPECT_EQ(loaded.summary.result, LoadResult::NoKissFile);
  EXPECT_EQ(loaded.edacs, (std::vector<int>{1, 2}));
  // The opening FEND, then the 513th position is the 513th byte after it.
  EXPECT_EQ(loaded.summary.abortOffset, head.size() + 1 + 512);
  // An aborted load ends with "no kiss file" and LoadAborted in place of LoadFinished.
  EXPECT_EQ(host.events, (std::vector<std::string>{"LoadStarted", "ZVORIN -> RADIRO", "no kiss file", "LoadAborted"}));
}

// The second load reuses the same state. Slot 2 then reads back as an empty record rather than the
// earlier EDAC 2, because the table is emptied first.
TEST(Pass, EachLoadStartsWithAnEmptyTable) {
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  Load(state, Telemetry(1) + Telemetry(2) + Telemetry(3), host);
  Load(state, Telemetry(9), host);
  EXPECT_EQ(state.RecordCount, 1);
  EXPECT_EQ(state.Records.Record(1).Edac, 9);
  EXPECT_EQ(state.Records.Record(2), TelemetryRecord{});
}

TEST(Pass, AnEscapeLeftPendingByAnEarlierLoadIsForgotten) {
  DecodingState state;
  state.EscapePending = true;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  // Unescaped 0xDC right after the opening FEND: a pending escape would discard it.
  Load(state, Bytes{0xC0, 0xDC, 0xC0}, host);
  // Length 2 counts the 0xDC at position 1 and the closing FEND at position 2.
  EXPECT_EQ(state.FrameLength, 2);
  EXPECT_EQ(state.FrameBuffer[1], 0xDC);
}

// A good load comes first, so the test can show that a path that fails to open leaves its single
// record in place. The two paths are a missing file and a directory.
TEST(Pass, LogThatCannotBeOpenedChangesNothing) {
  fixtures::TempDir dir;
  DecodingState state;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  Load(state, Telemetry(5), host);

  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : {Case{dir.File("missing.kss"), ENOENT}, Case{dir.Path().string(), EISDIR}}) {
    // Cleared each round so that the size check sees only this attempt's failure.
    host.failures.clear();
    const LoadSummary summary = LoadLog(state, c.path, host);
    EXPECT_EQ(summary.result, LoadResult::LogUnreadable);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].errorNumber, c.error);
    EXPECT_EQ(host.failures[0].path, c.path);
    EXPECT_FALSE(host.failures[0].systemText.empty());
    EXPECT_EQ(state.RecordCount, 1);
  }
}

}  // namespace
}  // namespace kvt
