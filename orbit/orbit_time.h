#pragma once
// Times of the orbit code: seconds since 1970-01-01 UTC as a double, leap
// seconds not counted (as the archive's milliseconds). A double holds such a
// time to a fraction of a microsecond, finer than an element set's epoch.

#include <cstdint>

namespace kvt::orbit {

using UnixTime = double;

constexpr double kSecondsPerDay = 86400.0;
// The Julian date of 1970-01-01T00:00Z.
constexpr double kUnixEpochJulianDate = 2440587.5;

inline double JulianDate(UnixTime t) { return kUnixEpochJulianDate + t / kSecondsPerDay; }
inline UnixTime FromMilliseconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace kvt::orbit
