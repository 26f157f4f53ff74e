/*
 * Turns the pass finder's next qualifying pass into a reception window padded by the margin on
 * both sides, and names a pass's log from its rise time in UTC, to the minute.
 */
#include "orbit/pass_schedule.h"

#include <cmath>
#include <ctime>

namespace kvt::orbit {

std::optional<ReceptionWindow> NextReceptionWindow(const ElementHistory& history, const Place& place, UnixTime now,
                                                   const ScheduleRules& rules) {
  const PassFinder finder(history, place);
  // A pass that set less than a margin ago still has its window open.
  const auto pass = finder.Next(now - rules.marginS, now + rules.lookAheadS + rules.marginS, rules.minElevationDeg);
  if (!pass) return std::nullopt;
  return ReceptionWindow{pass->aos - rules.marginS, pass->los + rules.marginS, *pass};
}

std::string PassLogName(UnixTime aos) {
  // Flooring rather than truncating keeps a time before 1970 in the second it falls in: -0.5
  // becomes -1, not 0.
  const auto seconds = static_cast<std::time_t>(std::floor(aos));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char name[64];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d-%02d%02d.kss", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min);
  return name;
}

}  // namespace kvt::orbit
