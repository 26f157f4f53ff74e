#include "decoder/frame_classification.h"

#include <gtest/gtest.h>

#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// A state whose frame buffer holds `frame` from position 1, closing byte included.
DecodingState WithFrame(const Bytes& frame) {
  DecodingState state;
  std::copy(frame.begin(), frame.end(), state.FrameBuffer.begin() + 1);
  state.FrameLength = static_cast<int>(frame.size());
  return state;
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
      {"cut off by the end of the file", {0x09, 0xF0, 'A', 'B', kFailedReadByte}, "AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimestampText(WithFrame(c.frame)), c.text) << c.name;
}

TEST(TimestampText, NeverReadsAboveTheFrameLength) {
  DecodingState state = WithFrame({0x09, 'A', 'B', 0xF0, 'C', 0xC0});
  state.FrameLength = 3;  // a shorter frame over the bytes of an older one
  EXPECT_EQ(TimestampText(state), "");
}

TEST(DecodeAddress, Cases) {
  struct Case {
    Bytes address;
    std::string text;
  };
  const Case cases[] = {
      {fixtures::Address("ZVORIN"), "ZVORIN"},
      {fixtures::Address("ZVORIN", 1), "ZVORIN-1"},
      {fixtures::Address("ZVORIN", 15), "ZVORIN-15"},
      {fixtures::Address("AB"), "AB"},                        // padded with spaces, trimmed
      {fixtures::Address(" AB C"), "AB C"},                   // inner spaces stay
      {fixtures::Address("RADIRO", 0, 0xE1), "RADIRO"},       // bits 0x80 and 0x01 are no part of the SSID
      {fixtures::Address("      ", 5), "-5"},
      {Bytes{'Z' << 1 | 1, 'V' << 1, 'O' << 1, 'R' << 1, 'I' << 1, 'N' << 1, 0x60}, "ZVORIN"},  // bit 0 dropped
  };
  for (const Case& c : cases) {
    const DecodingState state = WithFrame(Bytes{0x00} + c.address);
    EXPECT_EQ(DecodeAddress(state, kDestinationPosition), c.text);
  }
}

TEST(TelemetryTest, Cases) {
  const Bytes payload(18, 0x11);
  struct Case {
    const char* name;
    Bytes frame;
    bool telemetry;
  };
  const Case cases[] = {
      {"telemetry", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload) + Bytes{0xC0}, true},
      {"length 35", fixtures::DataFrameContents("RADIRO", "ZVORIN", Bytes(17, 0x11)) + Bytes{0xC0}, false},
      {"length 37", fixtures::DataFrameContents("RADIRO", "ZVORIN", Bytes(19, 0x11)) + Bytes{0xC0}, false},
      {"source SSID 1", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload, 0, 1) + Bytes{0xC0}, false},
      {"destination SSID 2", fixtures::DataFrameContents("RADIRO", "ZVORIN", payload, 2, 0) + Bytes{0xC0}, false},
      {"addresses swapped", fixtures::DataFrameContents("ZVORIN", "RADIRO", payload) + Bytes{0xC0}, false},
      {"lower case", fixtures::DataFrameContents("radiro", "zvorin", payload) + Bytes{0xC0}, false},
      {"other station", fixtures::DataFrameContents("APRS", "QX7ZZ", payload) + Bytes{0xC0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTelemetryFrame(WithFrame(c.frame)), c.telemetry) << c.name;
}

}  // namespace
}  // namespace kvt
