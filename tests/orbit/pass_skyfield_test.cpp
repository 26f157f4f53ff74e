// Passes against Skyfield (Debian's python3-skyfield, run by
// skyfield_passes.py): rise, culmination and set within a second, the
// greatest elevation within a tenth of a degree, over a week for orbits of
// different inclination, eccentricity and height, seen from three places.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/pass_finder.h"

namespace kvt::orbit {
namespace {

// One comparison case: a label for the failure trace, the two element lines, and the observer's
// place, which is passed both to the script and to PassFinder so that both look at the same sky.
struct Orbit {
  const char* what;
  const char* line1;
  const char* line2;
  Place place;
};

// The three orbits differ in inclination, eccentricity and mean motion, and each is watched from
// its own place: two in the northern hemisphere and one in the southern.
constexpr Orbit kOrbits[] = {
    {"space station, 51.6°", "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", {49.73145, 8.95564, 120}},
    {"sun-synchronous, 97.6°", "1 99901U 26340A   26345.25000000  .00000512  00000-0  31250-4 0  9993",
     "2 99901  97.6012 312.4410 0012345  88.1200 272.1300 14.91876543 12347", {-33.92, 18.42, 50}},
    {"eccentric (0.05), 28.5°", "1 99902U 26340B   26346.75000000  .00002100  00000-0  85000-4 0  9997",
     "2 99902  28.4700  45.0000 0500000 210.0000 150.0000 13.50000000  5672", {35.68, 139.77, 40}},
};

constexpr double kWeekHours = 7 * 24;

// One line of the script's output is a kind word and then three numbers, read in the order of the
// fields below.
struct Event {
  std::string kind;  // rise, culminate, set
  double t = 0;
  double elevation = 0;
  double azimuth = 0;
};

// The deleter lets the unique_ptr close the popen stream with pclose on every return from
// SkyfieldEvents.
struct PipeClose {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Quotes each element line as one shell argument because the lines contain spaces. It reads all of
// the output before parsing, and it stops at the first record that does not parse. If popen fails,
// the function returns an empty list, and the caller's size check then reports that the script
// gave nothing.
std::vector<Event> SkyfieldEvents(const Orbit& orbit, UnixTime from, double hours) {
  std::ostringstream command;
  // Twelve significant digits, because at the default of six a start time such as 1221933600 would
  // be printed as 1.22193e+09.
  command.precision(12);
  command << "/usr/bin/python3 " KVT_ORBIT_TESTS "/skyfield_passes.py '" << orbit.line1 << "' '" << orbit.line2
          << "' " << orbit.place.latitudeDeg << ' ' << orbit.place.longitudeDeg << ' ' << orbit.place.altitudeM << ' '
          << from << ' ' << hours;
  std::unique_ptr<FILE, PipeClose> pipe(popen(command.str().c_str(), "r"));
  std::vector<Event> events;
  if (!pipe) return events;
  std::string text;
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) text.append(chunk, n);
  std::istringstream lines(text);
  Event event;
  while (lines >> event.kind >> event.t >> event.elevation >> event.azimuth) events.push_back(event);
  return events;
}

// Whole passes only: a rise, its highest culmination, its set.
std::vector<Pass> PassesOf(const std::vector<Event>& events) {
  // A rise opens a pass and drops any unfinished one before it. Only the highest culmination is
  // kept, since maxElevationDeg starts at -90 and any real culmination beats it. A culmination or
  // set before any rise is ignored, so a pass cut by the start of the window is left out. A pass
  // still open at the end is never pushed.
  std::vector<Pass> passes;
  std::optional<Pass> open;
  for (const Event& e : events) {
    if (e.kind == "rise") {
      open = Pass{};
      open->aos = e.t;
      open->aosAzimuthDeg = e.azimuth;
      open->maxElevationDeg = -90;
    } else if (e.kind == "culminate" && open && e.elevation > open->maxElevationDeg) {
      open->tca = e.t;
      open->maxElevationDeg = e.elevation;
      open->tcaAzimuthDeg = e.azimuth;
    } else if (e.kind == "set" && open) {
      open->los = e.t;
      open->losAzimuthDeg = e.azimuth;
      passes.push_back(*open);
      open.reset();
    }
  }
  return passes;
}

// Gives the smaller angle between two azimuths across north. For 359 and 1, d is 358, and min(358,
// 2) gives 2.
double AzimuthApart(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

TEST(PassesAgainstSkyfield, RiseCulminationAndSetWithinASecondOverAWeek) {
  double worstTime = 0, worstElevation = 0, worstHorizonAzimuth = 0;
  int compared = 0;
  for (const Orbit& orbit : kOrbits) {
    SCOPED_TRACE(orbit.what);
    const ElementSetReading reading = ParseElementSet(orbit.line1, orbit.line2);
    ASSERT_TRUE(reading.set) << reading.error;
    std::string error;
    const ElementHistory history = ElementHistory::Of({*reading.set}, error);
    ASSERT_FALSE(history.Empty()) << error;
    // Starts the window on the whole hour at or before the epoch. An epoch of 9000 s gives
    // floor(2.5) * 3600, which is 7200.
    const UnixTime from = std::floor(reading.set->epoch / 3600) * 3600;
    const UnixTime to = from + kWeekHours * 3600;

    const std::vector<Pass> expected = PassesOf(SkyfieldEvents(orbit, from, kWeekHours));
    // Fewer than eleven passes in a week is taken to mean that the script did not run.
    ASSERT_GT(expected.size(), 10u) << "no passes from Skyfield (python3-skyfield, scripts/install-deps.sh)";
    std::vector<Pass> found = PassFinder(history, orbit.place).Between(from, to);
    // Skyfield's window cuts passes at its ends; so does ours, in the other way.
    std::erase_if(found, [&](const Pass& p) { return p.aos < expected.front().aos - 1 || p.los > expected.back().los + 1; });
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Pass& ours = found[i];
      const Pass& theirs = expected[i];
      SCOPED_TRACE("pass rising at " + UtcText(theirs.aos));
      EXPECT_NEAR(ours.aos, theirs.aos, 1.0);
      EXPECT_NEAR(ours.tca, theirs.tca, 1.0);
      EXPECT_NEAR(ours.los, theirs.los, 1.0);
      EXPECT_NEAR(ours.maxElevationDeg, theirs.maxElevationDeg, 0.1);
      // These worst cases cover all three orbits and are only printed. Azimuths are reported but
      // not asserted.
      worstTime = std::max({worstTime, std::fabs(ours.aos - theirs.aos), std::fabs(ours.tca - theirs.tca),
                            std::fabs(ours.los - theirs.los)});
      worstElevation = std::max(worstElevation, std::fabs(ours.maxElevationDeg - theirs.maxElevationDeg));
      worstHorizonAzimuth = std::max({worstHorizonAzimuth, AzimuthApart(ours.aosAzimuthDeg, theirs.aosAzimuthDeg),
                                      AzimuthApart(ours.losAzimuthDeg, theirs.losAzimuthDeg)});
      ++compared;
    }
  }
  std::printf("%d passes: times within %.3f s, greatest elevation within %.4f°, rise and set azimuths within %.3f°\n",
              compared, worstTime, worstElevation, worstHorizonAzimuth);
}

}  // namespace
}  // namespace kvt::orbit
