// The byte rules of frame building, run through the real reader on small files.

#include "decoder/frame_builder.h"

#include <gtest/gtest.h>

#include "decoder/log_reader.h"
#include "support/case_names.h"
#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

// Each case writes afterOpeningFend as the whole file, as though the opening FEND had already been
// consumed.
struct FrameCase {
  const char* name;
  Bytes afterOpeningFend;   // the rest of the log
  bool escapePendingBefore;
  FrameEnd end;
  // Positions used, closing byte or failed read included: {0x00, 0x41} cut off by the end of the
  // file gives 3, the failed read filling position 3.
  int frameLength;
  Bytes positions;          // expected FrameBuffer from position 1 ("" = not checked)
  bool escapePendingAfter;
};

// Position 2 holds 0x77 before every case, to show which positions a frame leaves alone.
constexpr std::uint8_t kOld = 0x77;

// Cases with empty positions check only the end, the length and the escape flag. In "escaped
// FEND", DB DC becomes one C0, so five bytes fill four positions. With 512 ordinary bytes, TooLong
// is reported at position 513.
const FrameCase kFrameCases[] = {
    {"plain frame", {0x00, 0x41, 0x42, 0xC0}, false, FrameEnd::Closed, 4, {0x00, 0x41, 0x42, 0xC0}, false},
    {"empty frame", {0xC0}, false, FrameEnd::Closed, 1, {0xC0}, false},
    {"escaped FEND", {0x00, 0xDB, 0xDC, 0x41, 0xC0}, false, FrameEnd::Closed, 4, {0x00, 0xC0, 0x41, 0xC0}, false},
    {"escaped FESC", {0x00, 0xDB, 0xDD, 0xC0}, false, FrameEnd::Closed, 3, {0x00, 0xDB, 0xC0}, false},
    {"lone TFEND and TFESC stay", {0x00, 0xDC, 0xDD, 0xC0}, false, FrameEnd::Closed, 4, {0x00, 0xDC, 0xDD, 0xC0},
     false},
    {"FESC then an ordinary byte skips a position", {0x00, 0xDB, 0x41, 0xC0}, false, FrameEnd::Closed, 4,
     {0x00, kOld, 0x41, 0xC0}, true},
    {"late TFEND overwrites the last stored byte", {0x00, 0xDB, 0x41, 0xDC, 0xC0}, false, FrameEnd::Closed, 4,
     {0x00, kOld, 0xC0, 0xC0}, false},
    {"pending escape meets TFEND at position 0: discarded", {0xDC, 0x00, 0xC0}, true, FrameEnd::Closed, 2,
     {0x00, 0xC0}, false},
    {"pending escape of the previous frame", {0x00, 0x41, 0xDD, 0xC0}, true, FrameEnd::Closed, 3,
     {0x00, 0xDB, 0xC0}, false},
    {"cut off by the end of the file", {0x00, 0x41}, false, FrameEnd::EndOfFile, 3,
     {0x00, 0x41, kFailedReadByte}, false},
    {"nothing after the opening FEND", {}, false, FrameEnd::EndOfFile, 1, {kFailedReadByte}, false},
    {"FESC as the last byte of the file", {0x00, 0xDB}, false, FrameEnd::EndOfFile, 3, {0x00, kOld, kFailedReadByte},
     true},
    {"511 bytes and FEND fill 512 positions", Repeat(0x41, 511) + Bytes{0xC0}, false, FrameEnd::Closed, 512, {},
     false},
    {"512 bytes and FEND are too long", Repeat(0x41, 512) + Bytes{0xC0}, false, FrameEnd::TooLong, 513, {}, false},
    {"escape pair at the last position", Repeat(0x41, 510) + Bytes{0xDB, 0xDC, 0xC0}, false, FrameEnd::Closed, 512,
     {}, false},
    {"lone TFEND at position 513", Repeat(0x41, 512) + Bytes{0xDC}, false, FrameEnd::TooLong, 513, {}, false},
    {"a run of escapes passes 512", Repeat(0xDB, 600), false, FrameEnd::TooLong, 513, {}, true},
    {"end of the file at position 512", Repeat(0x41, 511), false, FrameEnd::EndOfFile, 512, {}, false},
    {"end of the file at position 513", Repeat(0x41, 512), false, FrameEnd::TooLong, 513, {}, false},
};

class FrameBuilding : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameBuilding, FollowsTheByteRules) {
  const FrameCase& c = GetParam();
  fixtures::TempDir dir;
  const std::string path = dir.File("frame.kss");
  fixtures::WriteFile(path, c.afterOpeningFend);

  DecodingState state;
  // Position 2 is preset so that cases skipping a position show kOld there.
  state.FrameBuffer[2] = kOld;
  // A pending escape carried over from an earlier frame, as the previous-frame cases need.
  state.EscapePending = c.escapePendingBefore;
  LogReader log;
  // The test expects Open to return false for a readable file.
  ASSERT_FALSE(log.Open(path));

  EXPECT_EQ(BuildFrame(state, log), c.end);
  EXPECT_EQ(state.FrameLength, c.frameLength);
  EXPECT_EQ(state.EscapePending, c.escapePendingAfter);
  if (!c.positions.empty()) {
    // Position 0 is not compared; the expected bytes are 1-based from position 1.
    const Bytes stored(state.FrameBuffer.begin() + 1, state.FrameBuffer.begin() + 1 + c.positions.size());
    EXPECT_EQ(stored, c.positions);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameBuilding, testing::ValuesIn(kFrameCases), fixtures::CaseName());

TEST(FrameBuilding, NeverClearsTheBuffer) {
  fixtures::TempDir dir;
  const std::string path = dir.File("two.kss");
  // The first frame fills five positions up to its C0. The next C0 opens the second frame, whose
  // 09 C0 fills two positions.
  fixtures::WriteFile(path, {0x00, 0x41, 0x42, 0x43, 0xC0, 0xC0, 0x09, 0xC0});
  DecodingState state;
  LogReader log;
  ASSERT_FALSE(log.Open(path));
  ASSERT_EQ(BuildFrame(state, log), FrameEnd::Closed);
  std::uint64_t skipped = 0;
  // The count of skipped bytes is not checked here.
  ASSERT_TRUE(log.SkipPastFend(skipped));
  ASSERT_EQ(BuildFrame(state, log), FrameEnd::Closed);
  // The second, shorter frame leaves the end of the first in place.
  EXPECT_EQ(state.FrameLength, 2);
  // Positions 3 to 5 still hold 42 43 C0 from the first frame.
  EXPECT_EQ((Bytes(state.FrameBuffer.begin() + 1, state.FrameBuffer.begin() + 6)),
            (Bytes{0x09, 0xC0, 0x42, 0x43, 0xC0}));
}

}  // namespace
}  // namespace kvt
