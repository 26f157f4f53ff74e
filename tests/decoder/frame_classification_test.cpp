#include "decoder/frame_classification.h"

#include <gtest/gtest.h>

#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// A frame buffer holding `frame` from position 1, closing byte included.
FrameBuffer WithFrame(const Bytes& frame) {
  FrameBuffer buffer;
  std::copy(frame.begin(), frame.end(), buffer.bytes.begin() + 1);
  buffer.length = static_cast<int>(frame.size());
  return buffer;
}

TEST(TimestampText, Cases) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string text;
  };
  const Case cases[] = {
      {"text after 0xF0", {0x09, 0xF0, 'A', 'B', 0xC0}, "AB"},
      {"no 0xF0", {0x09, 'A', 'B', 0xC0}, ""},
      {"header bytes before 0xF0", {0x09, 0x01, 0x02, 0xF0, 'A', 0xC0}, "A"},
      {"only the first 0xF0 counts", {0x09, 0xF0, 0xF0, 'A', 0xC0}, "\xF0" "A"},
      {"0xF0 in the last position", {0x09, 'A', 0xF0}, ""},
      {"high bytes pass unchanged", {0x09, 0xF0, 0xE9, 0x80, 0xC0}, "\xE9\x80"},
      {"cut off by the end of the log", {0x09, 0xF0, 'A', 'B', kFailedReadByte}, "AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimestampText(WithFrame(c.frame)), c.text) << c.name;
}

TEST(TimestampText, NeverReadsAboveTheFrameLength) {
  FrameBuffer buffer = WithFrame({0x09, 'A', 'B', 0xF0, 'C', 0xC0});
  buffer.length = 3;  // a shorter frame over the bytes of an older one
  EXPECT_EQ(TimestampText(buffer), "");
}

// Sets byte `position` (1-based) of a frame to `value`.
Bytes With(Bytes frame, int position, std::uint8_t value) {
  frame[static_cast<std::size_t>(position - 1)] = value;
  return frame;
}

TEST(TelemetryTest, Cases) {
  const Bytes payload(18, 0x11);
  const Bytes telemetry = fixtures::DataFrameContents("RADIRO", "ZVORIN", payload) + Bytes{0xC0};
  struct Case {
    const char* name;
    Bytes frame;
    bool telemetry;
  };
  const Case cases[] = {
      {"telemetry", telemetry, true},
      {"length 35", fixtures::DataFrameContents("RADIRO", "ZVORIN", Bytes(17, 0x11)) + Bytes{0xC0}, false},
      {"length 37", fixtures::DataFrameContents("RADIRO", "ZVORIN", Bytes(19, 0x11)) + Bytes{0xC0}, false},
      {"source SSID 1", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload, 0, 1) + Bytes{0xC0}, false},
      {"destination SSID 2", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload, 2, 0) + Bytes{0xC0}, false},
      {"source SSID 15", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload, 0, 15) + Bytes{0xC0}, false},
      {"addresses swapped", fixtures::DataFrameContents("ZVORIN", "RADIRO", payload) + Bytes{0xC0}, false},
      {"lower case", fixtures::DataFrameContents("radiro", "zvorin", payload) + Bytes{0xC0}, false},
      {"other station", fixtures::DataFrameContents("APRS", "QX7ZZ", payload) + Bytes{0xC0}, false},
      {"short callsign padded", fixtures::DataFrameContents("RADIR", "ZVORIN", payload) + Bytes{0xC0}, false},
      // Bit 0 of a callsign byte is no part of the character.
      {"bit 0 of a callsign byte", With(telemetry, kSourcePosition, ('Z' << 1) | 1), true},
      // Bits 0x80 and 0x01 of the SSID byte are no part of the SSID.
      {"SSID byte E1", With(telemetry, kDestinationPosition + kSsidOffset, 0xE1), true},
      {"SSID byte 1E", With(telemetry, kSourcePosition + kSsidOffset, 0x1E), false},
      {"control and protocol not examined", With(With(telemetry, kControlPosition, 0x13), kProtocolPosition, 0xCC),
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTelemetryFrame(WithFrame(c.frame)), c.telemetry) << c.name;
}

}  // namespace
}  // namespace kvt
