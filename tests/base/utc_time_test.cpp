// Times as text: written and read back the same, whatever the calendar does.

#include "base/utc_time.h"

#include <gtest/gtest.h>

#include "decoder/station_log.h"

namespace kvt {
namespace {

TEST(UtcTime, IsoAndTableTextsAlwaysHaveMilliseconds) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1644490562800, "2022-02-10T10:56:02.800Z"},
      {1709967903042, "2024-03-09T07:05:03.042Z"},
      {1709251199999, "2024-02-29T23:59:59.999Z"},  // leap day
      {-1, "1969-12-31T23:59:59.999Z"},
      {4102444800005, "2100-01-01T00:00:00.005Z"},
  };
  // Each millisecond count must format as this ISO text, and also as the table form derived from
  // it.
  for (const auto& [ms, text] : cases) {
    EXPECT_EQ(IsoTime(ms), text) << ms;
    std::string table = text;
    // Index 10 holds the 'T' of "YYYY-MM-DDT"; the table form puts a space there and drops the
    // trailing 'Z'.
    table[10] = ' ';
    table.pop_back();
    EXPECT_EQ(TableTime(ms), table) << ms;
    EXPECT_EQ(ReceptionText(ms), "[RX] " + table + " UTC") << ms;
    // Times before 1970 are only formatted; reading them back is checked for ms >= 0 only.
    if (ms >= 0) {
      EXPECT_EQ(DateTimeMilliseconds(table), ms) << table;
      EXPECT_EQ(ReceptionMilliseconds(ReceptionText(ms)), ms) << ms;
    }
  }
}

TEST(UtcTime, DateAndTimeReadWithTheirSeparatorOnly) {
  const struct {
    const char* text;
    const char* separators;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2024-01-01 00:00:05", " ", 1704067205000},   {"2024-01-01T00:00:05", " ", std::nullopt},
      {"2024-01-01T00:00:05.25", " T", 1704067205250}, {"2024-01-01 00:00:05.123456 UTC", " ", 1704067205123},
      {"2024-01-01 24:00:00", " ", std::nullopt},    {"2023-02-29 00:00:00", " ", std::nullopt},
      {"2024-01-01 00:00", " ", std::nullopt},       {"2024-1-01 00:00:00", " ", std::nullopt},
  };
  // The separators argument lists which characters may stand between date and time: "T" fails
  // where only " " is allowed. Digits past milliseconds are cut, so .123456 gives 123, and a
  // trailing " UTC" is accepted. Hour 24, 29 February 2023, a missing seconds field and a
  // one-digit month are all rejected.
  for (const auto& c : cases) EXPECT_EQ(DateTimeMilliseconds(c.text, c.separators), c.ms) << c.text;
}

TEST(UtcTime, ArgumentsTakeTheirThreeForms) {
  const struct {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {{"2024-01-01", 1704067200000},          {"2024-01-01T00:01", 1704067260000},
               {"2024-01-01T00:00:05", 1704067205000}, {"2024-01-01 00:00:05", 1704067205000},
               {"2024-02-30", std::nullopt},           {"2024-01-01T00", std::nullopt},
               {"2024-01-01T00:00:05.5", std::nullopt}, {"yesterday", std::nullopt},
               {"", std::nullopt}};
  // An argument may be a date, a date with hh:mm, or a date with hh:mm:ss, joined by 'T' or a
  // space. A lone hour, fractions of a second, words and empty text all give no value.
  for (const auto& c : cases) EXPECT_EQ(ParseTimeArgument(c.text), c.ms) << c.text;
}

}  // namespace
}  // namespace kvt
