// limits.ini: read line by line, each refusal naming its line, and written
// by the window so that it reads back as written, its comments kept.
#include <gtest/gtest.h>

#include "limits/limits_text.h"

namespace kvt {
namespace {

TEST(Limits, AreReadFromTheirSections) {
  std::string error;
  // Comments start with ';' or '#', a CR LF line end, blank lines and spaces around '=' are
  // accepted, and [channel.N] fills index N - 1.
  const Limits limits = ParseLimits("; battery\n[channel.1]\nred_low = 10.5\nyellow_low=11\r\n\n[channel.3]\n"
                                    "# hot\nyellow_high = 45\nred_high = 60\n",
                                    error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(limits[0].redLow, 10.5);
  EXPECT_EQ(limits[0].yellowLow, 11.0);
  EXPECT_FALSE(limits[0].redHigh.has_value());
  EXPECT_EQ(limits[2].redHigh, 60.0);
  // A channel that has no section gets no limits.
  EXPECT_FALSE(limits[1].redLow.has_value());
}

TEST(Limits, NameTheLineThatCannotBeRead) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {{"red_low = 1\n", "line 1: a limit belongs in a section [channel.N]"},
               {"[channel.8]\n", "line 1: a section is [channel.1] to [channel.7]"},
               {"[channel.1]\nred = 1\n", "line 2: unknown key 'red' (red_low, yellow_low, yellow_high, red_high)"},
               {"[channel.1]\nred_low = 1,5\n", "line 2: '1,5' is no number (use a decimal point)"},
               {"[channel.1]\nred_low\n", "line 2: expected KEY = VALUE"},
               // Numbers that are no limits: nan would disable it, inf is no value to compare.
               {"[channel.1]\nred_low = nan\n", "line 2: 'nan' is no number (use a decimal point)"},
               {"[channel.1]\nred_high = inf\n", "line 2: 'inf' is no number (use a decimal point)"},
               {"[channel.1]\nred_low = -inf\n", "line 2: '-inf' is no number (use a decimal point)"},
               {"[channel.1]\nred_high = infinity\n", "line 2: 'infinity' is no number (use a decimal point)"},
               {"[channel.1]\nred_high = 1e999\n", "line 2: '1e999' is no number (use a decimal point)"},
               // A key given twice, in one section or in the same section again.
               {"[channel.1]\nred_high = 13.5\n\nred_high = 14\n",
                "line 4: red_high of [channel.1] is given twice (first on line 2)"},
               {"[channel.2]\nred_low = 1\n[channel.1]\nred_low = 1\n[channel.2]\nred_low = 2\n",
                "line 6: red_low of [channel.2] is given twice (first on line 2)"},
               // Limits out of order, whichever comes first in the file: the later line is named.
               {"[channel.1]\nred_high = 13.5\nred_low = 14\n",
                "line 3: [channel.1] red_low (14) is above red_high (13.5, line 2); "
                "the limits run red_low <= yellow_low <= yellow_high <= red_high"},
               {"[channel.3]\nyellow_low = 5\n; warm\nyellow_high = 4.5\n",
                "line 4: [channel.3] yellow_low (5, line 2) is above yellow_high (4.5); "
                "the limits run red_low <= yellow_low <= yellow_high <= red_high"},
               {"[channel.7]\nred_low = 9\nred_high = 10\nyellow_high = 10.5\n",
                "line 4: [channel.7] yellow_high (10.5) is above red_high (10, line 3); "
                "the limits run red_low <= yellow_low <= yellow_high <= red_high"},
               // A byte order mark only at the very start.
               {"[channel.1]\n\xEF\xBB\xBFred_low = 1\n", "line 2: unknown key '\xEF\xBB\xBFred_low' (red_low, yellow_low, yellow_high, red_high)"},
               // What a line holds is quoted short and without control characters.
               {"[channel.1]\nred_low = 1\x1B[2J\n", "line 2: '1?[2J' is no number (use a decimal point)"}};
  for (const auto& c : cases) {
    std::string error;
    const Limits limits = ParseLimits(c.text, error);
    EXPECT_EQ(error, c.error) << c.text;
    // A file with any refused line gives no limits for any channel, not even for the lines before
    // it.
    for (const ChannelLimits& channel : limits) EXPECT_FALSE(channel.redLow || channel.yellowLow || channel.yellowHigh || channel.redHigh) << "a file refused gives no limits: " << c.text;
  }
  std::string error;
  // A key of 100000 characters must be quoted short in the error.
  ParseLimits("[channel.1]\n" + std::string(100'000, 'x') + " = 1\n", error);
  EXPECT_LT(error.size(), 200u) << "a long line is not repeated whole";
}

TEST(Limits, TakeWhatEditorsWrite) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a byte order mark", "\xEF\xBB\xBF[channel.1]\nred_low = 10.5\nred_high = 13.5\n"},
      {"a byte order mark before a comment", "\xEF\xBB\xBF; ours\n[channel.1]\nred_low = 10.5\nred_high = 13.5\n"},
      {"CR LF line ends", "[channel.1]\r\nred_low = 10.5\r\nred_high = 13.5\r\n"},
      {"equal limits, the order kept", "[channel.1]\nred_low = 10.5\nyellow_low = 10.5\nred_high = 13.5\nyellow_high = 13.5\n"},
      {"no line end at the end", "[channel.1]\nred_low = 10.5\nred_high = 13.5"},
  };
  for (const auto& c : cases) {
    std::string error;
    const Limits limits = ParseLimits(c.text, error);
    EXPECT_EQ(error, "") << c.name;
    EXPECT_EQ(limits[0].redLow, 10.5) << c.name;
    EXPECT_EQ(limits[0].redHigh, 13.5) << c.name;
  }
}

// Optionals compare equal when both are empty, and a value never equals an empty one.
bool SameLimits(const Limits& a, const Limits& b) {
  for (int c = 0; c < kChannelCount; ++c) {
    if (a[c].redLow != b[c].redLow || a[c].yellowLow != b[c].yellowLow || a[c].yellowHigh != b[c].yellowHigh ||
        a[c].redHigh != b[c].redHigh)
      return false;
  }
  return true;
}

// A parse error fails the current test, but the limits are still returned so that the caller goes
// on.
Limits Parsed(std::string_view text) {
  std::string error;
  const Limits limits = ParseLimits(text, error);
  EXPECT_EQ(error, "") << text;
  return limits;
}

// Comments, a section whose limits will be replaced, a section with no limits and a section line
// that is commented out, for FormatLimits to keep.
constexpr std::string_view kOldFile =
    "; our team's limits\n"
    "\n"
    "[channel.1]\n"
    "; +10V Battery Bus (V)\n"
    "red_low = 10.5\n"
    "yellow_low = 11\n"
    "\n"
    "[channel.3]\n"
    "; the box gets warm\n"
    "\n"
    "; [channel.4]  TX Power, not watched\n";

TEST(FormatLimits, IsReadBackAsWritten) {
  std::vector<Limits> cases(5);
  cases[1][0].redLow = 10.5;
  cases[2][2] = {-20.0, -10.0, 40.0, 50.0};
  cases[3][6].yellowHigh = 0.1;
  cases[3][1].redHigh = 1e-7;
  cases[3][4].redLow = 123456789.125;
  // Values such as 1.0 / 3 have no short decimal form, so they read back equal only if they are
  // written with enough digits.
  for (int c = 0; c < kChannelCount; ++c) cases[4][c] = {c - 10.25, c - 1.0 / 3, c + 1.0 / 3, c + 99.0};
  for (const Limits& limits : cases) {
    for (const std::string_view old : {std::string_view(), kOldFile}) {
      const std::string text = FormatLimits(limits, old);
      EXPECT_TRUE(SameLimits(Parsed(text), limits)) << text;
      // Writing the parsed result over its own text gives that text unchanged, so a second save
      // changes nothing.
      EXPECT_EQ(FormatLimits(Parsed(text), text), text) << "written twice, the same";
    }
  }
}

TEST(FormatLimits, WritesANewFileWithTheChannelsNamed) {
  Limits limits;
  limits[2] = {std::nullopt, -10.0, 40.5, 50.0};
  limits[0].redLow = 10.5;
  // A new file has a leading comment, then one section per channel that has limits, in channel
  // order, each with a comment naming the channel and its unit; whole numbers are written without
  // a fraction (50, -10).
  EXPECT_EQ(FormatLimits(limits),
            "; Red and yellow limits per channel, in the channel's unit (see the documentation).\n"
            "\n[channel.1]\n; +10V Battery Bus (V)\nred_low = 10.5\n"
            "\n[channel.3]\n; Base Temp (\xC2\xB0" "C)\nyellow_low = -10\nyellow_high = 40.5\nred_high = 50\n");
}

TEST(FormatLimits, KeepsTheCommentsOfTheFileItReplaces) {
  Limits limits;
  limits[0].redHigh = 13.6;   // a section with limits: they take the old ones' place
  limits[2].redHigh = 60.0;   // a section without limits: under its line and comments
  limits[4].yellowLow = 4.5;  // no section yet: one at the end
  // The new red_high of channel 1 takes the place of the old limits under its comment, the one of
  // channel 3 goes after that section's comment and before its blank line, the commented-out
  // channel 4 stays a comment, and channel 5 is added at the end with its own name comment.
  EXPECT_EQ(FormatLimits(limits, kOldFile),
            "; our team's limits\n"
            "\n"
            "[channel.1]\n"
            "; +10V Battery Bus (V)\n"
            "red_high = 13.6\n"
            "\n"
            "[channel.3]\n"
            "; the box gets warm\n"
            "red_high = 60\n"
            "\n"
            "; [channel.4]  TX Power, not watched\n"
            "\n[channel.5]\n; +5V RX Bus (V)\nyellow_low = 4.5\n");
  // A file that cannot be read is written afresh.
  EXPECT_EQ(FormatLimits(limits, "[channel.9]\n"), FormatLimits(limits));
  // A byte order mark is dropped, the file kept.
  EXPECT_EQ(FormatLimits(limits, "\xEF\xBB\xBF" + std::string(kOldFile)), FormatLimits(limits, kOldFile));
}

}  // namespace
}  // namespace kvt
