#pragma once
// When to receive: from a margin before each pass's rise to the margin after
// its set, for the passes that culminate at the minimum elevation or higher.
// A pure function of the time asked about, so the service's clock is the
// caller's (the tests' own, faster than the sky).

#include <optional>
#include <string>

#include "orbit/pass_finder.h"

namespace kvt::orbit {

struct ReceptionWindow {
  UnixTime start = 0;  // rise minus the margin
  UnixTime end = 0;    // set plus the margin
  Pass pass;
};

struct ScheduleRules {
  double minElevationDeg = 0;
  double marginS = 60;
  double lookAheadS = 2 * kSecondsPerDay;  // no window further off than this
};

// The first window that has not ended by `now` (one already open included).
std::optional<ReceptionWindow> NextReceptionWindow(const ElementHistory& history, const Place& place, UnixTime now,
                                                   const ScheduleRules& rules);

// The log of the pass rising at `aos`: "2026-12-13-1001.kss" (UTC).
std::string PassLogName(UnixTime aos);

}  // namespace kvt::orbit
