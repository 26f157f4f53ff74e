#pragma once
// What the sky did during a received pass: the satellite's pass over the
// station (rise, culmination, set, azimuths) and the frames received by
// elevation, in bands of 10°: where the station loses the satellite.

#include <array>
#include <optional>

#include "orbit/pass_finder.h"

namespace kvt::orbit {

inline constexpr int kElevationBands = 9;  // 0-10°, 10-20°, ... 80-90°

struct ReceivedPassSky {
  std::optional<Pass> pass;  // the satellite's pass over the station during the reception, if any
  std::array<int, kElevationBands> framesByElevation{};
  int framesBelowHorizon = 0;  // frames heard while the model has the satellite below 0° (a station elsewhere)
  std::optional<double> lowestElevationDeg;  // of a frame received
};

// Fed the frames of one reception in time order, then asked for its sky.
class ReceivedPassSkyCollector {
 public:
  ReceivedPassSkyCollector(const ElementHistory& history, const Place& place);

  void AddFrame(UnixTime t);
  // The sky of the frames added since the last call, first to last; ready for the next pass.
  ReceivedPassSky Finish(UnixTime first, UnixTime last);

 private:
  PassFinder finder_;
  ReceivedPassSky current_;
};

}  // namespace kvt::orbit
