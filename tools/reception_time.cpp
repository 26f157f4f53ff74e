/*
 * Formats a time in milliseconds as "[RX] YYYY-MM-DD HH:MM:SS.mmm UTC". It splits the time into a
 * calendar date and a time of day with std::chrono, and Padded writes each field at a fixed width.
 */
#include "tools/reception_time.h"

#include <chrono>

namespace kvt::logmaker {
namespace {

// Digits of a non-negative number, zero-padded to `width`.
std::string Padded(std::int64_t value, int width) {
  // For example, 7 at width 2 gives "07". Zero and negative values give all zeros, and any digits
  // beyond the width are dropped.
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  }
  return text;
}

}  // namespace

std::string ReceptionText(std::int64_t unixMilliseconds) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
  // Flooring to whole days keeps the time of day within 0..24 h even for times before 1970.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};

  return "[RX] " + Padded(static_cast<int>(date.year()), 4) + "-" +
         Padded(static_cast<unsigned>(date.month()), 2) + "-" +
         Padded(static_cast<unsigned>(date.day()), 2) + " " + Padded(clock.hours().count(), 2) + ":" +
         Padded(clock.minutes().count(), 2) + ":" + Padded(clock.seconds().count(), 2) + "." +
         Padded(clock.subseconds().count(), 3) + " UTC";
}

}  // namespace kvt::logmaker
