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

// Binary timestamp frames: command 9, eight bytes of milliseconds, the FEND.
Bytes BinaryStamp(std::uint64_t milliseconds, std::size_t bytes = 8) {
  Bytes frame{0x09};
  for (std::size_t i = bytes; i-- > 0;) frame.push_back(i < 8 ? static_cast<std::uint8_t>(milliseconds >> (8 * i)) : 0);
  frame.push_back(0xC0);
  return frame;
}

TEST(TimestampOfAFrame, BinaryOrText) {
  constexpr std::uint64_t k2000 = 946684800000;
  constexpr std::uint64_t k2100 = 4102444800000;
  struct Case {
    const char* name;
    Bytes frame;
    std::string timestamp;
  };
  const Case cases[] = {
      {"a reception time", BinaryStamp(1206800551250), "[RX] 2008-03-29 14:22:31.250 UTC"},
      {"the first millisecond of 2000", BinaryStamp(k2000), "[RX] 2000-01-01 00:00:00.000 UTC"},
      {"the last millisecond before 2100", BinaryStamp(k2100 - 1), "[RX] 2099-12-31 23:59:59.999 UTC"},
      {"before 2000: the text rule", BinaryStamp(k2000 - 1), ""},
      {"from 2100: the text rule", BinaryStamp(k2100), ""},
      {"seven bytes", BinaryStamp(1206800551250, 7), ""},
      {"nine bytes", BinaryStamp(1206800551250, 9), ""},
      {"a text frame of the same length", {0x09, 0xF0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 0xC0}, "ABCDEFG"},
      // A frame cut off by the end of the log: the failed read takes position 10.
      {"cut off after its eight bytes", With(BinaryStamp(1206800551250), 10, kFailedReadByte),
       "[RX] 2008-03-29 14:22:31.250 UTC"},
  };
  for (const Case& c : cases) {
    std::string timestamp = "earlier";
    AssignTimestamp(WithFrame(c.frame), timestamp);
    EXPECT_EQ(timestamp, c.timestamp) << c.name;
  }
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
  for (const Case& c : cases) {
    EXPECT_EQ(IsTelemetryFrame(WithFrame(c.frame)), c.telemetry) << c.name;
    // The AX.25 frame alone, as a modem hands it over: command byte and FEND left out.
    const Bytes ax25(c.frame.begin() + 1, c.frame.end() - 1);
    EXPECT_EQ(IsTelemetryAx25(ax25), c.telemetry) << c.name;
  }
}

}  // namespace
}  // namespace kvt
