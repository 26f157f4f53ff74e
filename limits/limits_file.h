#pragma once
// Where limits.ini lives.

#include <string>

namespace kvt {

// $XDG_CONFIG_HOME/zevorin-kvt/limits.ini (~/.config/zevorin-kvt/limits.ini).
std::string DefaultLimitsPath();

}  // namespace kvt
