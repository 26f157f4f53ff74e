// The modem's KISS stream cut into frames, however its bytes arrive.

#include "live/kiss_stream.h"

#include <gtest/gtest.h>

#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// Each frame is stored as its command byte followed by its data. This way a test compares one
// Bytes per frame, and the command byte survives into the comparison.
struct Collected : KissFrameSink {
  std::vector<Bytes> frames;  // command byte, then the data
  void OnKissFrame(std::uint8_t command, std::span<const std::uint8_t> data) override {
    frames.push_back(Bytes{command} + Bytes(data.begin(), data.end()));
  }
};

// A fresh deframer per call means no half-read frame carries over from another stream. The counts
// are copied out only when asked for.
std::vector<Bytes> FramesOf(const Bytes& stream, StreamCounts* counts = nullptr) {
  KissStreamDeframer deframer;
  Collected collected;
  deframer.Feed(stream, collected);
  if (counts) *counts = deframer.Counts();
  return collected.frames;
}

TEST(KissStream, Cases) {
  // The data holds a raw FEND (0xC0) and FESC (0xDB), which Framed must escape. A frame comes back
  // equal only if the deframer undoes both escapes.
  const Bytes ax25{0x82, 0xC0, 0xDB, 0x41};
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
    std::uint64_t oversized = 0;
    std::uint64_t malformed = 0;
  };
  // The counts default to zero. After FESC, 0x41 is neither TFEND nor TFESC, so only that frame is
  // dropped and counted malformed. The length limit counts decoded bytes, command byte included.
  // kMaxKissFrame zero bytes pass, one more is counted oversized, and an escape pair that would
  // decode past the limit also counts as oversized.
  const Case cases[] = {
      {"one frame", fixtures::Framed(Bytes{0x00} + ax25), {Bytes{0x00} + ax25}},
      {"noise before the first FEND", Bytes{'h', 'i'} + fixtures::Framed(Bytes{0x00, 1}), {{0x00, 1}}},
      {"a FEND shared by two frames", {0xC0, 0x00, 1, 0xC0, 0x10, 2, 0xC0}, {{0x00, 1}, {0x10, 2}}},
      {"several FENDs in a row are no frames", {0xC0, 0xC0, 0xC0, 0x00, 1, 0xC0, 0xC0}, {{0x00, 1}}},
      {"a bad escape drops its frame only", {0xC0, 0x00, 0xDB, 0x41, 0xC0, 0x00, 2, 0xC0}, {{0x00, 2}}, 0, 1},
      {"a FESC right before FEND drops the frame, the FEND opens the next", {0xC0, 0x00, 0xDB, 0xC0, 0x00, 3, 0xC0},
       {{0x00, 3}}, 0, 1},
      {"the longest frame taken", Bytes{0xC0} + Bytes(kMaxKissFrame, 0x00) + Bytes{0xC0}, {Bytes(kMaxKissFrame, 0x00)}},
      {"one byte more is dropped, the stream goes on",
       Bytes{0xC0} + Bytes(kMaxKissFrame + 1, 0x00) + Bytes{0xC0, 0x00, 4, 0xC0}, {{0x00, 4}}, 1, 0},
      {"an escaped byte past the limit", Bytes{0xC0} + Bytes(kMaxKissFrame, 0x00) + Bytes{0xDB, 0xDC, 0xC0},
       {}, 1, 0},
  };
  for (const Case& c : cases) {
    StreamCounts counts;
    EXPECT_EQ(FramesOf(c.stream, &counts), c.frames) << c.name;
    EXPECT_EQ(counts.oversized, c.oversized) << c.name;
    EXPECT_EQ(counts.malformed, c.malformed) << c.name;
  }
}

// The same stream cut into two reads at every offset, inside escape pairs too.
TEST(KissStream, ASplitAnywhereGivesTheSameFrames) {
  // A noise byte, escaped telemetry, two extra FENDs, a plain frame and a frame of nothing but
  // escape pairs. Together they put split points inside every kind of byte sequence.
  const Bytes stream = Bytes{0x55} + fixtures::TelemetryFrame(0xC0DB, 0xC0, 0xDB, {0xC0, 0xDB, 1, 2, 3, 4, 5}) +
                       Bytes{0xC0, 0xC0} + fixtures::Framed(Bytes{0x09, 0, 0, 1, 0x18, 0xFA, 0xEB, 0x0D, 0x52}) +
                       Bytes{0xC0, 0x10, 0xDB, 0xDD, 0xDB, 0xDC, 0xC0};
  const std::vector<Bytes> whole = FramesOf(stream);
  ASSERT_EQ(whole.size(), 3u);
  // The split runs from 0 to the stream's size inclusive, so a Feed of no bytes is tried both
  // first and last.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    KissStreamDeframer deframer;
    Collected collected;
    deframer.Feed(std::span(stream).first(split), collected);
    deframer.Feed(std::span(stream).subspan(split), collected);
    EXPECT_EQ(collected.frames, whole) << "split at " << split;
  }
}

TEST(KissStream, AFrameCutByALostConnectionIsDropped) {
  KissStreamDeframer deframer;
  Collected collected;
  deframer.Feed(Bytes{0xC0, 0x00, 1, 2}, collected);
  // Reset stands in for a lost connection. The open frame is counted as cut and never delivered,
  // and the deframer waits for a FEND again.
  deframer.Reset();
  // The new connection's bytes before its first FEND are noise, not the rest of the frame.
  deframer.Feed(Bytes{3, 0xC0, 0x00, 5, 0xC0}, collected);
  EXPECT_EQ(collected.frames, std::vector<Bytes>{Bytes({0x00, 5})});
  EXPECT_EQ(deframer.Counts().cut, 1u);
}

}  // namespace
}  // namespace kvt
