#pragma once
// The station the sharing tests share frames as: DL1ABC at 49.73145 N,
// 8.95564 E, receiving satellite 51025, with sharing switched on.

#include <string>

#include "share/share_settings.h"

namespace kvt::fixtures {

inline ShareSettings StationSharing(std::string url = std::string(kDefaultShareUrl)) {
  ShareSettings settings;
  settings.url = std::move(url);
  settings.noradId = 51025;
  settings.callsign = "DL1ABC";
  settings.latitude = 49.73145;
  settings.longitude = 8.95564;
  settings.enabled = true;
  return settings;
}

}  // namespace kvt::fixtures
