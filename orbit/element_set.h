#pragma once
// A two-line element set (TLE) as NORAD publishes them for SGP4:
//
//   ZEVORIN                                      (the name line, optional)
//   1 99999U 26001A   26347.50000000  .00001234  00000-0  12345-3 0  9993
//   2 99999  97.5000 120.0000 0012345  90.0000 270.0000 15.20000000    19
//
// Fields are read by their columns; each line's last column is its checksum
// (the sum of its digits, a minus counting one, modulo 10).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/orbit_time.h"

namespace kvt::orbit {

struct ElementSet {
  std::string name;  // the name line, trimmed; empty without one
  std::string line1;
  std::string line2;
  long norad = 0;
  UnixTime epoch = 0;
  double meanMotionDot = 0;     // first derivative of the mean motion / 2, rev/day²
  double meanMotionDotDot = 0;  // second derivative / 6, rev/day³
  double bstar = 0;             // drag term, 1 / earth radii
  double inclinationDeg = 0;
  double raanDeg = 0;  // right ascension of the ascending node
  double eccentricity = 0;
  double argumentOfPerigeeDeg = 0;
  double meanAnomalyDeg = 0;
  double meanMotionRevPerDay = 0;
};

struct ElementSetReading {
  std::optional<ElementSet> set;
  std::string error;  // what is wrong, naming the line ("line 2: checksum is 4, the line's digits sum to 7")
};

struct ElementSetOptions {
  bool checkChecksums = true;
};

// One element set from its two lines (trailing blanks and a CR allowed; more
// columns after the 69th are ignored) and its name line, if any.
ElementSetReading ParseElementSet(std::string_view line1, std::string_view line2, std::string_view name = {},
                                  ElementSetOptions options = {});

struct ElementFileReading {
  std::vector<ElementSet> sets;
  std::string error;  // the first line that cannot be read, by its number in the text; then no sets
};

// Every element set of a file's text: pairs of lines 1 and 2, each pair with
// or without a name line before it; blank lines are skipped. A file is taken
// whole or not at all.
ElementFileReading ParseElementFile(std::string_view text);

// "2026-12-13T10:01:02Z", the time rounded to the second.
std::string UtcText(UnixTime t);
// "2026-12-13T10:01:02.123Z", to the millisecond.
std::string UtcTextMs(UnixTime t);

}  // namespace kvt::orbit
