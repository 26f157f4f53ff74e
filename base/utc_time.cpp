/*
 * Converts between milliseconds since 1970 and UTC date and time texts with std::chrono's calendar
 * types. IsoTime formats, and TableTime derives from it. On the reading side, DateMilliseconds and
 * TimeOfDayMilliseconds check fixed positions and DateTimeMilliseconds adds their results.
 * ParseTimeArgument pads a text to full seconds before handing it on. No time zone is applied
 * anywhere.
 */
#include "base/utc_time.h"

#include <chrono>
#include <cstdio>

namespace kvt {
namespace {

// Where the parts of "YYYY-MM-DD HH:MM:SS" stand.
constexpr std::size_t kDateLength = 10;
// The time of day starts after the date and one separator character, at index 11.
constexpr std::size_t kTimeStart = kDateLength + 1;
constexpr std::size_t kClockLength = 8;

// The number written by `count` digits at text[at...]; -1 when they are not all digits.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // This check also keeps the reads below from running past the text's end.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string IsoTime(std::int64_t unixMilliseconds) {
  using namespace std::chrono;
  // floor, not truncation, puts a time before 1970 on the previous day with a positive time of
  // day.
  const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string TableTime(std::int64_t unixMilliseconds) {
  std::string text = IsoTime(unixMilliseconds);
  // Index 10 is the T when the year takes four characters: "2024-01-01T00:00:05.037Z" becomes
  // "2024-01-01 00:00:05.037".
  text[kDateLength] = ' ';
  text.pop_back();
  return text;
}

std::optional<std::int64_t> DateMilliseconds(std::string_view date) {
  using namespace std::chrono;
  if (date.size() < kDateLength || date[4] != '-' || date[7] != '-') return std::nullopt;
  // Digits returns -1 on any non-digit, so a sign or space inside these fields refuses the date.
  const int yearNumber = Digits(date, 0, 4), monthNumber = Digits(date, 5, 2), dayNumber = Digits(date, 8, 2);
  if (yearNumber < 0 || monthNumber < 0 || dayNumber < 0) return std::nullopt;
  const year_month_day day{year{yearNumber}, month{static_cast<unsigned>(monthNumber)},
                           std::chrono::day{static_cast<unsigned>(dayNumber)}};
  // ok() refuses days past the month's end, such as 2023-02-29, and months 0 or 13.
  if (!day.ok()) return std::nullopt;
  return duration_cast<milliseconds>(sys_days{day}.time_since_epoch()).count();
}

std::optional<std::int64_t> TimeOfDayMilliseconds(std::string_view time) {
  // Each field needs exactly two digits; a leap second of 60 is refused below.
  if (time.size() < kClockLength || time[2] != ':' || time[5] != ':') return std::nullopt;
  const int hour = Digits(time, 0, 2), minute = Digits(time, 3, 2), second = Digits(time, 6, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  int milliseconds = 0;
  if (time.size() > kClockLength && time[kClockLength] == '.') {
    int scale = 100;
    // Each further digit counts a tenth as much: ".25" gives 200 + 50 = 250 ms. After three digits
    // scale is 0 and the rest are skipped; a non-digit ends the fraction.
    for (std::size_t i = kClockLength + 1; i < time.size() && time[i] >= '0' && time[i] <= '9' && scale > 0;
         ++i, scale /= 10) {
      milliseconds += (time[i] - '0') * scale;
    }
  }
  return ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + milliseconds;
}

std::optional<std::int64_t> DateTimeMilliseconds(std::string_view text, std::string_view separators) {
  if (text.size() < kTimeStart + kClockLength) return std::nullopt;
  // Index 10 must be one of `separators`; with " T" both "2024-01-01 12:00:00" and
  // "2024-01-01T12:00:00" pass.
  if (separators.find(text[kDateLength]) == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> date = DateMilliseconds(text.substr(0, kDateLength));
  const std::optional<std::int64_t> time = TimeOfDayMilliseconds(text.substr(kTimeStart));
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

std::optional<std::int64_t> ParseTimeArgument(std::string_view text) {
  // The date alone, with hours and minutes, or with seconds too.
  constexpr std::size_t kMinutes = kTimeStart + 5, kSeconds = kTimeStart + kClockLength;
  if (text.size() == kDateLength) return DateMilliseconds(text);
  // Length alone picks the form: 10 for a date, 16 with minutes, 19 with seconds. Any other length
  // is refused, so nothing may trail.
  if (text.size() != kMinutes && text.size() != kSeconds) return std::nullopt;
  std::string full(text);
  // "2024-03-09T07:05" becomes "2024-03-09T07:05:00".
  if (text.size() == kMinutes) full += ":00";
  return DateTimeMilliseconds(full, " T");
}

}  // namespace kvt
