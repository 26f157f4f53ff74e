#pragma once
// Angles: element sets, places and look angles speak degrees, the model radians.

#include <numbers>

namespace kvt::orbit {

inline constexpr double kDegree = std::numbers::pi / 180.0;  // radians
inline constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace kvt::orbit
