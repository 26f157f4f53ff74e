#pragma once
// The passes of a satellite over a station: rise (AOS) and set (LOS) at 0°
// elevation, culmination (TCA) at the greatest elevation.
//
// Most of the time the satellite is far below the horizon, and no pass can
// begin sooner than its angle from the station's zenith, less the horizon's
// angle, takes at the fastest it can move: the search jumps by that much.
// Near the station it samples every minute, then finds the culmination by
// golden-section search and the horizon crossings by false position.

#include <optional>
#include <vector>

#include "orbit/element_history.h"
#include "orbit/look_angles.h"

namespace kvt::orbit {

struct Pass {
  UnixTime aos = 0;
  UnixTime tca = 0;
  UnixTime los = 0;
  double maxElevationDeg = 0;
  double aosAzimuthDeg = 0;
  double tcaAzimuthDeg = 0;
  double losAzimuthDeg = 0;
  std::size_t elementSet = 0;  // the history's index of the set in use at culmination
};

class PassFinder {
 public:
  PassFinder(const ElementHistory& history, const Place& place);

  // The first pass that has not set by `after` (one in progress then
  // included, with its true rise) and culminates at `minElevationDeg` or
  // higher, rising before `limit`. Nothing when there is none, or the model
  // cannot go on (the satellite decayed).
  std::optional<Pass> Next(UnixTime after, UnixTime limit, double minElevationDeg = 0) const;

  // Every such pass from `from` to `to`.
  std::vector<Pass> Between(UnixTime from, UnixTime to, double minElevationDeg = 0) const;

  // The satellite's look angles at t, if the model reaches t.
  std::optional<LookAngles> LookAt(UnixTime t) const;

 private:
  struct Sample {
    UnixTime t = 0;
    double elevationDeg = 0;
    double zenithAngle = 0;  // radians between the station and the satellite, from the earth's centre
  };
  std::optional<Sample> SampleAt(UnixTime t) const;
  double Elevation(UnixTime t) const;
  UnixTime Crossing(UnixTime below, UnixTime above) const;

  const ElementHistory& history_;
  Observer observer_;
  double stationRadiusKm_ = 0;
  double horizonAngle_ = 0;  // beyond this angle from the zenith no satellite of these orbits is above the horizon
  double fastestAngularRate_ = 0;  // rad/s, bounding how fast that angle can shrink
};

}  // namespace kvt::orbit
