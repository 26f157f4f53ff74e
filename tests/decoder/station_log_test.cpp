// How our station writes received frames into a log, and reading the time back.

#include "decoder/station_log.h"

#include <gtest/gtest.h>

#include "support/log_fixtures.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// Milliseconds since the Unix epoch. The fraction of .250 lets the cases below show how fractions
// of a second are read.
constexpr std::int64_t kPassStart = 1206800551250;  // 2008-03-29 14:22:31.250 UTC

// The text always carries three millisecond digits, even .000. Every value in the loop must read
// back unchanged.
TEST(StationLog, ReceptionTextAndBackAgain) {
  EXPECT_EQ(ReceptionText(kPassStart), "[RX] 2008-03-29 14:22:31.250 UTC");
  EXPECT_EQ(ReceptionText(0), "[RX] 1970-01-01 00:00:00.000 UTC");
  EXPECT_EQ(ReceptionText(4102444799999), "[RX] 2099-12-31 23:59:59.999 UTC");
  for (const std::int64_t ms : {kPassStart, std::int64_t{0}, std::int64_t{951782400000} /* 2000-02-29 */}) {
    EXPECT_EQ(ReceptionMilliseconds(ReceptionText(ms)), ms);
  }
}

TEST(StationLog, ReceptionMillisecondsCases) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // With no fraction the time is the whole second, 250 below kPassStart. One digit, .2, reads as
  // 200 ms, 50 below. The UTC suffix may be missing. A text without seconds, an impossible day or
  // hour, or slashes in the date gives no time.
  const Case cases[] = {
      {"[RX] 2008-03-29 14:22:31 UTC 145.825 MHz", kPassStart - 250},
      {"[RX] 2008-03-29 14:22:31.2 UTC", kPassStart - 50},
      {"[RX] 2008-03-29 14:22:31.25", kPassStart},
      {"[RX] 2008-03-29 14:22:31.2509 UTC", kPassStart},  // a fourth digit is not counted
      {"[RX] 2008-03-29 14:22:31", kPassStart - 250},
      {"[RX] 2008-03-29 14:22", std::nullopt},
      {"[RX] 2008-02-30 14:22:31 UTC", std::nullopt},
      {"[RX] 2008-03-29 24:00:00 UTC", std::nullopt},
      {"[RX] 2008/03/29 14:22:31 UTC", std::nullopt},
      {"no time at all in this text", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReceptionMilliseconds(c.text), c.ms) << c.text;

  // The reader that keeps the last date gives the same, in any order and after any text.
  ReceptionTimeReader reader;
  // Before each case the reader is fed another text, some of them with a date close to the case's.
  // The result must not depend on what was read before.
  for (const std::string_view before : {"", "[RX] 2008-03-29 00:00:00", "[RX] 2008-03-28 23:59:59.999 UTC", "junk"}) {
    for (const Case& c : cases) {
      reader.Read(before);
      EXPECT_EQ(reader.Read(c.text), c.ms) << c.text << " after " << before;
    }
  }
}

// The timestamp frame, holding the text, comes first. The data frame follows: 0x00, then the bytes
// with 0xC0 escaped as DB DC and 0xDB as DB DD.
TEST(StationLog, ReceivedFrameIsATimestampFrameThenTheDataFrame) {
  const Bytes ax25{0x11, 0xC0, 0xDB, 0x22};
  Bytes log;
  AppendReceivedFrame(log, kPassStart, ax25);
  const Bytes expected = Bytes{0xC0, 0x09, 0x00, 0x01, 0x03, 0xF0} +
                         fixtures::BytesOf("[RX] 2008-03-29 14:22:31.250 UTC") +
                         Bytes{0xC0, 0xC0, 0x00, 0x11, 0xDB, 0xDC, 0xDB, 0xDD, 0x22, 0xC0};
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace kvt
