#include "orbit/received_pass_sky.h"

#include <algorithm>

namespace kvt::orbit {

ReceivedPassSkyCollector::ReceivedPassSkyCollector(const ElementHistory& history, const Place& place)
    : finder_(history, place) {}

void ReceivedPassSkyCollector::AddFrame(UnixTime t) {
  const auto look = finder_.LookAt(t);
  if (!look) return;
  if (look->elevationDeg < 0) {
    ++current_.framesBelowHorizon;
    return;
  }
  const int band = std::min(kElevationBands - 1, static_cast<int>(look->elevationDeg / 10));
  ++current_.framesByElevation[static_cast<std::size_t>(band)];
  current_.lowestElevationDeg = std::min(current_.lowestElevationDeg.value_or(90.0), look->elevationDeg);
}

ReceivedPassSky ReceivedPassSkyCollector::Finish(UnixTime first, UnixTime last) {
  ReceivedPassSky sky = current_;
  current_ = {};
  // A log may start a little before the rise: the pass that had not set by
  // the first frame and rose before the last one.
  sky.pass = finder_.Next(first, last + 1);
  return sky;
}

}  // namespace kvt::orbit
