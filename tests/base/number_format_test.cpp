/*
 * Checks the number formatting functions against values worked out independently. ByHand rounds
 * every raw byte of every channel to two decimals in exact integer arithmetic, with half away from
 * zero, and FormatTwoDecimals must print the same text for the double that ChannelValue gives.
 * Separate cases cover the decimal mark, signs, huge and tiny values, and FormatWholeNumber's
 * rounding. FormatRoundTrip must give text that from_chars reads back as the same double, written
 * as short as possible.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

#include "decoder/channels.h"

namespace kvt {
namespace {

// Each calibration as exact decimal arithmetic: value = (a * raw + b) / 10^k.
struct ExactCalibration {
  // Integer form of the channel formula, value = (a * raw + b) / 10^k, so that no binary fraction
  // enters the expected text.
  long long a;
  long long b;
  int k;
};
// Entries must follow the channel indices ChannelValue uses, since entry n is compared with
// channel n.
constexpr ExactCalibration kExact[kChannelCount] = {
    {225, 81200, 4},  // raw * 0.0225 + 8.12
    {35, 378, 1},     // raw * 3.5 + 37.8
    {-62, 9500, 2},   // 95 - raw * 0.62
    {1, 0, 0},        // raw
    {3235, 0, 5},     // raw * 0.03235
    {4497, 0, 5},     // raw * 0.04497
    {55, 0, 3},       // raw * 0.055
};

// What a person computing the formula by hand writes with two decimals.
std::string ByHand(int channel, int raw) {
  const ExactCalibration& c = kExact[channel];
  // Exact channel value times 10^k. For channel 0 and raw 2 this is 225 * 2 + 81200 = 81650 with k
  // = 4, that is 8.165.
  long long numerator = c.a * raw + c.b;  // value * 10^k
  const bool negative = numerator < 0;
  numerator = std::llabs(numerator);
  long long hundredths = numerator;
  // When k is below 2 the value is scaled up to hundredths: channel 1, raw 0 gives 378 * 10 =
  // 3780, that is 37.80.
  for (int i = c.k; i < 2; ++i) hundredths *= 10;
  if (c.k > 2) {
    long long divisor = 1;
    for (int i = 2; i < c.k; ++i) divisor *= 10;
    // When k is above 2 the value is divided down to hundredths, rounding half up on the absolute
    // value, which is half away from zero. For 81650 the divisor is 100, giving 816 + 1 = 817,
    // printed "8.17".
    hundredths = numerator / divisor + ((numerator % divisor) * 2 >= divisor ? 1 : 0);
  }
  // A remainder below 10 gets a leading zero, so 807 prints as "8.07" and not "8.7".
  std::string text = std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") +
                     std::to_string(hundredths % 100);
  // The sign returns only when the rounded value is not zero, so nothing prints "-0.00". Channel
  // 2, raw 255 gives -6310 and "-63.10".
  return (negative && hundredths != 0 ? "-" : "") + text;
}

TEST(TwoDecimals, EveryRawValueOfEveryChannelRoundsAsByHand) {
  for (int channel = 0; channel < kChannelCount; ++channel) {
    for (int raw = 0; raw < 256; ++raw) {
      const double value = ChannelValue(channel, static_cast<std::uint8_t>(raw));
      EXPECT_EQ(FormatTwoDecimals(value, "."), ByHand(channel, raw)) << "channel " << channel << " raw " << raw;
    }
  }
}

TEST(TwoDecimals, Cases) {
  struct Case {
    double value;
    const char* mark;
    const char* text;
  };
  const Case cases[] = {
      {8.165, ".", "8.17"},       // stored as 8.16499999999999914735
      {0.495, ".", "0.50"},
      {3.235, ",", "3,24"},
      {-63.1, ".", "-63.10"},
      {0.0, ".", "0.00"},
      {-0.004, ".", "0.00"},      // no "-0.00"
      {0.005, ".", "0.01"},
      {-0.005, ".", "-0.01"},     // half away from zero
      {999.995, ".", "1000.00"},
      {1e20, ".", "100000000000000000000.00"},
      {1e-20, ".", "0.00"},
      {37.8, "\xD9\xAB", "37\xD9\xAB" "80"},  // a mark of more than one byte
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTwoDecimals(c.value, c.mark), c.text) << c.value;
}

TEST(WholeNumber, Cases) {
  EXPECT_EQ(FormatWholeNumber(0.0), "0");
  EXPECT_EQ(FormatWholeNumber(255.0), "255");
  // Whole numbers round half away from zero as well: 2.5 gives 3 and -2.5 gives -3.
  EXPECT_EQ(FormatWholeNumber(2.5), "3");
  EXPECT_EQ(FormatWholeNumber(-2.5), "-3");
}

TEST(RoundTrip, ReadsBackAsTheSameDouble) {
  for (int raw = 0; raw < 256; ++raw) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
      const double value = ChannelValue(channel, static_cast<std::uint8_t>(raw));
      const std::string text = FormatRoundTrip(value);
      double back = 0;
      // Parse errors leave back at 0, which fails the comparison for any value other than 0.
      std::from_chars(text.data(), text.data() + text.size(), back);
      EXPECT_EQ(back, value) << text;
    }
  }
  // This is the shortest text that reads back: 8.165 and not the stored binary expansion, and 95
  // with no ".0".
  EXPECT_EQ(FormatRoundTrip(8.165), "8.165");
  EXPECT_EQ(FormatRoundTrip(95.0), "95");
}

}  // namespace
}  // namespace kvt
