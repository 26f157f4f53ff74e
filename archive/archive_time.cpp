/*
 * Formats Unix milliseconds as UTC text for the archive's commands and parses their time arguments
 * back. The parse goes through the station log's ReceptionMilliseconds, so an argument is read by
 * the same code that reads reception times.
 */
#include "archive/archive_time.h"

#include <chrono>
#include <cstdio>

#include "decoder/station_log.h"

namespace kvt {

std::string IsoTime(std::int64_t unixMilliseconds) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
  // floor rounds toward earlier days, so a time before 1970 still gets its own date: -1 ms gives
  // 1969-12-31 with a clock of 23:59:59.999.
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
  // Index 10 holds the T that follows the date; pop_back drops the trailing Z.
  text[10] = ' ';
  text.pop_back();
  return text;
}

std::optional<std::int64_t> ParseTimeArgument(std::string_view text) {
  // The date alone, with hours and minutes, or with seconds too.
  constexpr std::size_t kDate = 10, kMinutes = 16, kSeconds = 19;
  if (text.size() != kDate && text.size() != kMinutes && text.size() != kSeconds) return std::nullopt;
  if (text.size() > kDate && text[kDate] != 'T' && text[kDate] != ' ') return std::nullopt;
  // Pads the argument to a full date and time behind the prefix ReceptionMilliseconds takes. For
  // example, "2024-01-01T12:30" becomes "[RX] 2024-01-01T12:30:00", and then "[RX] 2024-01-01
  // 12:30:00" below.
  std::string stamp = "[RX] ";
  stamp += text;
  if (text.size() == kDate) stamp += " 00:00:00";
  if (text.size() == kMinutes) stamp += ":00";
  // Index 5 + 10 is the character after the date in `stamp`. Setting it to a space accepts either
  // T or a space from the caller.
  stamp[5 + kDate] = ' ';
  // The reader takes what follows the seconds as a fraction; here nothing may follow.
  return ReceptionMilliseconds(stamp);
}

}  // namespace kvt
