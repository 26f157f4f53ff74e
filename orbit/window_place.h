#pragma once
// The station's place as the window keeps it: the sharing settings'
// position in the window's settings file ($XDG_CONFIG_HOME/zevorin-kvt/
// window.conf, ~/.config/... without it), read here without Qt so that the
// command lines can take it where --position is not given.
//
//   [Sharing]
//   Latitude=49.73145
//   Longitude=8.95564

#include <optional>
#include <string>
#include <string_view>

#include "orbit/place.h"

namespace kvt::orbit {

// The window's settings file; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string WindowSettingsPath();

// The latitude and longitude of the [Sharing] section of an INI text; none
// when either is missing or no number in range. The height is 0: the window
// does not ask for it.
std::optional<Place> PlaceOfWindowSettings(std::string_view text);

// The place the window keeps, if it keeps one.
std::optional<Place> WindowStationPlace();

}  // namespace kvt::orbit
