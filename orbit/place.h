#pragma once
// A station's place on the earth: "LAT,LON[,ALT_M]", decimal degrees north
// and east on the WGS-84 ellipsoid, the height above it in metres (0 when
// not given), as the sharing settings' "LAT,LON" with a height added.

#include <optional>
#include <string>
#include <string_view>

namespace kvt::orbit {

struct Place {
  double latitudeDeg = 0;
  double longitudeDeg = 0;
  double altitudeM = 0;
};

struct PlaceReading {
  std::optional<Place> place;
  std::string error;  // for the user, when there is no place
};

PlaceReading ParsePlace(std::string_view text);

}  // namespace kvt::orbit
