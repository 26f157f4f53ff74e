// The byte rules of frame building, fed to the framer from byte arrays.

#include "decoder/log_framer.h"

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

// Keeps every frame the framer completes: its positions 1..length.
struct FrameRecorder : FrameSink {
  struct Frame {
    Bytes positions;
    FrameEnd end;
    bool operator==(const Frame&) const = default;
  };
  std::vector<Frame> frames;
  bool OnFrame(const FrameBuffer& frame, FrameEnd end) override {
    frames.push_back({Bytes(frame.At(1), frame.At(1) + frame.length), end});
    return true;
  }
};

// How the first frame after the opening FEND ended.
enum class Outcome { Closed, EndOfLog, PastLimit };

struct FrameCase {
  const char* name;
  Bytes afterOpeningFend;  // the rest of the log
  bool escapePendingBefore;
  Outcome outcome;
  int frameLength;
  Bytes positions;  // expected frame buffer from position 1 ("" = not checked)
  bool escapePendingAfter;
};

// Position 2 holds 0x77 before every case, to show which positions a frame leaves alone.
constexpr std::uint8_t kOld = 0x77;

const FrameCase kFrameCases[] = {
    {"plain frame", {0x00, 0x41, 0x42, 0xC0}, false, Outcome::Closed, 4, {0x00, 0x41, 0x42, 0xC0}, false},
    {"empty frame", {0xC0}, false, Outcome::Closed, 1, {0xC0}, false},
    {"escaped FEND", {0x00, 0xDB, 0xDC, 0x41, 0xC0}, false, Outcome::Closed, 4, {0x00, 0xC0, 0x41, 0xC0}, false},
    {"escaped FESC", {0x00, 0xDB, 0xDD, 0xC0}, false, Outcome::Closed, 3, {0x00, 0xDB, 0xC0}, false},
    {"lone TFEND and TFESC stay", {0x00, 0xDC, 0xDD, 0xC0}, false, Outcome::Closed, 4, {0x00, 0xDC, 0xDD, 0xC0},
     false},
    {"FESC then an ordinary byte skips a position", {0x00, 0xDB, 0x41, 0xC0}, false, Outcome::Closed, 4,
     {0x00, kOld, 0x41, 0xC0}, true},
    {"late TFEND overwrites the last stored byte", {0x00, 0xDB, 0x41, 0xDC, 0xC0}, false, Outcome::Closed, 4,
     {0x00, kOld, 0xC0, 0xC0}, false},
    {"pending escape meets TFEND at position 0: discarded", {0xDC, 0x00, 0xC0}, true, Outcome::Closed, 2,
     {0x00, 0xC0}, false},
    {"pending escape of the previous frame", {0x00, 0x41, 0xDD, 0xC0}, true, Outcome::Closed, 3, {0x00, 0xDB, 0xC0},
     false},
    {"cut off by the end of the log", {0x00, 0x41}, false, Outcome::EndOfLog, 3, {0x00, 0x41, kFailedReadByte},
     false},
    {"nothing after the opening FEND", {}, false, Outcome::EndOfLog, 1, {kFailedReadByte}, false},
    {"FESC as the last byte of the log", {0x00, 0xDB}, false, Outcome::EndOfLog, 3, {0x00, kOld, kFailedReadByte},
     true},
    {"511 bytes and FEND fill 512 positions", Repeat(0x41, 511) + Bytes{0xC0}, false, Outcome::Closed, 512, {},
     false},
    {"512 bytes and FEND are too long", Repeat(0x41, 512) + Bytes{0xC0}, false, Outcome::PastLimit, 513, {}, false},
    {"escape pair at the last position", Repeat(0x41, 510) + Bytes{0xDB, 0xDC, 0xC0}, false, Outcome::Closed, 512,
     {}, false},
    {"lone TFEND at position 513", Repeat(0x41, 512) + Bytes{0xDC}, false, Outcome::PastLimit, 513, {}, false},
    {"a run of escapes passes 512", Repeat(0xDB, 600), false, Outcome::PastLimit, 513, {}, true},
    {"end of the log at position 512", Repeat(0x41, 511), false, Outcome::EndOfLog, 512, {}, false},
    {"end of the log at position 513", Repeat(0x41, 512), false, Outcome::PastLimit, 513, {}, false},
};

// The first frame of `log` (which starts with its opening FEND), fed in one piece or byte by byte.
struct FirstFrame {
  Outcome outcome;
  FrameBuffer buffer;
  bool escapePending;
};

FirstFrame FeedCase(const FrameCase& c, bool byteByByte) {
  LogFramer framer;
  // The escape left by an earlier frame, and an older byte at position 2.
  FrameRecorder recorder;
  const Bytes setup = c.escapePendingBefore ? Bytes{0xC0, 0x00, 0x77, 0xDB, 0xC0} : Bytes{0xC0, 0x00, 0x77, 0xC0};
  framer.Feed(setup, recorder);
  EXPECT_EQ(framer.EscapePending(), c.escapePendingBefore);

  const Bytes log = Bytes{0xC0} + c.afterOpeningFend;
  recorder.frames.clear();
  FeedStop stop = FeedStop::Consumed;
  if (byteByByte) {
    for (std::size_t i = 0; i < log.size() && stop == FeedStop::Consumed; ++i) {
      stop = framer.Feed(std::span(log).subspan(i, 1), recorder).stop;
    }
  } else {
    stop = framer.Feed(log, recorder).stop;
  }
  if (stop == FeedStop::Consumed && recorder.frames.empty()) stop = framer.Finish(recorder);
  Outcome outcome = Outcome::PastLimit;
  if (stop != FeedStop::PastLimit) {
    EXPECT_FALSE(recorder.frames.empty());
    outcome = recorder.frames.front().end == FrameEnd::Closed ? Outcome::Closed : Outcome::EndOfLog;
  }
  return {outcome, framer.Buffer(), framer.EscapePending()};
}

class FrameBuilding : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameBuilding, FollowsTheByteRules) {
  const FrameCase& c = GetParam();
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "fed byte by byte" : "fed at once");
    const FirstFrame first = FeedCase(c, byteByByte);
    EXPECT_EQ(first.outcome, c.outcome);
    EXPECT_EQ(first.buffer.length, c.frameLength);
    EXPECT_EQ(first.escapePending, c.escapePendingAfter);
    if (!c.positions.empty()) {
      EXPECT_EQ(Bytes(first.buffer.At(1), first.buffer.At(1) + c.positions.size()), c.positions);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameBuilding, testing::ValuesIn(kFrameCases), fixtures::CaseName());

TEST(FrameBuilding, NeverClearsTheBuffer) {
  LogFramer framer;
  FrameRecorder recorder;
  framer.Feed(Bytes{0xC0, 0x00, 0x41, 0x42, 0x43, 0xC0, 0xC0, 0x09, 0xC0}, recorder);
  ASSERT_EQ(recorder.frames.size(), 2u);
  // The second, shorter frame leaves the end of the first in place.
  EXPECT_EQ(framer.Buffer().length, 2);
  EXPECT_EQ(Bytes(framer.Buffer().At(1), framer.Buffer().At(6)), (Bytes{0x09, 0xC0, 0x42, 0x43, 0xC0}));
}

// A log whose frames take every path of the byte rules, cut into two pieces at
// every offset: the same frames come out, and the same bytes are skipped.
TEST(FrameBuilding, ASplitAnywhereGivesTheSameFrames) {
  const Bytes log = Bytes{0x41, 0x42} + fixtures::TelemetryFrame(0xC0DB, 0xC0, 0xDB, {0xC0, 0xDB, 0xDC, 0xDD, 1, 2, 3}) +
                    Bytes{0xC0, 0x00, 0xDB, 0x41, 0xDC, 0xC0} + Bytes{0xC0, 0xDC, 0xDD, 0xC0, 0x55} +
                    fixtures::TimestampFrame("[RX] x") + Bytes{0xC0, 0x00, 0xDB};
  auto framesOf = [&](std::size_t split, std::uint64_t& skipped) {
    LogFramer framer;
    FrameRecorder recorder;
    framer.Feed(std::span(log).first(split), recorder);
    framer.Feed(std::span(log).subspan(split), recorder);
    framer.Finish(recorder);
    skipped = framer.BytesSkipped();
    return recorder.frames;
  };
  std::uint64_t wholeSkipped = 0;
  const auto whole = framesOf(log.size(), wholeSkipped);
  ASSERT_EQ(whole.size(), 5u);
  for (std::size_t split = 0; split <= log.size(); ++split) {
    std::uint64_t skipped = 0;
    EXPECT_EQ(framesOf(split, skipped), whole) << "split at " << split;
    EXPECT_EQ(skipped, wholeSkipped) << "split at " << split;
  }
}

TEST(FrameBuilding, PastLimitOffsetLiesInsideTheLog) {
  struct Case {
    const char* name;
    Bytes log;
    std::uint64_t offset;
  };
  const Case cases[] = {
      // The 513th position is the 513th byte after the opening FEND.
      {"a byte past 512", Bytes{0xC0} + Repeat(0x41, 600), 513},
      {"an escape past 512", Bytes{0x20, 0xC0} + Repeat(0xDB, 600), 514},
      // FEND and 512 ordinary bytes: the failed read at the end takes position 513.
      {"the end of the log past 512", Bytes{0xC0} + Repeat(0x41, 512), 512},
  };
  for (const Case& c : cases) {
    LogFramer framer;
    FrameRecorder recorder;
    FeedStop stop = framer.Feed(c.log, recorder).stop;
    if (stop == FeedStop::Consumed) stop = framer.Finish(recorder);
    EXPECT_EQ(stop, FeedStop::PastLimit) << c.name;
    EXPECT_EQ(framer.State(), FramerState::PastLimit) << c.name;
    EXPECT_EQ(framer.PastLimitOffset(), c.offset) << c.name;
    EXPECT_LT(framer.PastLimitOffset(), c.log.size()) << c.name;
  }
}

TEST(FrameBuilding, FindsEverySpecialByteInAnyPlace) {
  for (const std::uint8_t special : {kFend, kFesc, kTfend, kTfesc}) {
    for (std::size_t at = 0; at < 40; ++at) {
      Bytes bytes(40, 0xDA);  // just below the escape bytes
      bytes[at] = special;
      bytes.push_back(0xDE);  // just above
      EXPECT_EQ(FindKissSpecial(bytes), at);
    }
  }
  EXPECT_EQ(FindKissSpecial(Bytes{0xBF, 0xC1, 0xDA, 0xDE, 0x00, 0xFF}), 6u);
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// A log cut back to where its torn frame began: the framer forgets that
// frame and goes on as a framer fed only the bytes before it would, the
// escape that frame took over from the one before included.
TEST(LogFramer, ForgetsAFrameCutOffAsThoughTheLogEndedBeforeIt) {
  struct Case {
    const char* name;
    fixtures::Bytes before;  // the log up to the torn frame's opening FEND
    fixtures::Bytes torn;
  };
  const Case cases[] = {
      {"after a whole frame", {0xC0, 0x00, 0x41, 0xC0}, {0xC0, 0x00, 0x42, 0x43}},
      {"after bytes outside frames", {0xC0, 0x00, 0x41, 0xC0, 0x31, 0x32}, {0xC0, 0x09, 0x44}},
      {"inside an escape pair", {0xC0, 0x00, 0x41, 0xC0}, {0xC0, 0x00, 0xDB}},
      {"after a frame that left its escape open", {0xC0, 0x00, 0xDB, 0xC0}, {0xC0, 0x00, 0x45}},
      {"just after the opening FEND", {}, {0xC0}},
  };
  const fixtures::Bytes next = fixtures::Framed({0x00, 0xDC, 0x46});
  for (const Case& c : cases) {
    LogFramer mended;
    FrameRecorder mendedFrames;
    mended.Feed(c.before + c.torn, mendedFrames);
    ASSERT_TRUE(mended.InsideFrame()) << c.name;
    EXPECT_EQ(mended.FrameStartOffset(), c.before.size()) << c.name;
    mended.DropOpenFrame();
    EXPECT_FALSE(mended.InsideFrame()) << c.name;
    EXPECT_EQ(mended.Offset(), c.before.size()) << c.name;
    mended.Feed(next, mendedFrames);

    LogFramer cut;
    FrameRecorder cutFrames;
    cut.Feed(c.before + next, cutFrames);
    EXPECT_EQ(mendedFrames.frames, cutFrames.frames) << c.name;
    EXPECT_EQ(mended.EscapePending(), cut.EscapePending()) << c.name;
  }
}

}  // namespace
}  // namespace kvt
