// Station names from outside, as the archive and the servers keep them.

#include "base/station_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kvt {
namespace {

TEST(StationName, Cases) {
  struct Case {
    const char* name;
    std::string raw;
    std::string kept;
  };
  const std::string longName(120 * 1024, 'A');
  // Cut at the limit inside a two-byte character: the character goes whole.
  const std::string cutInside = std::string(kStationNameBytes - 1, 'B') + "\xC3\xA4";
  const Case cases[] = {
      {"a call sign", "DL1ABC", "DL1ABC"},
      {"an observer", "SONIKS: Station_22-KO04hr", "SONIKS: Station_22-KO04hr"},
      {"spaces at the ends", "  DL1ABC \t", "DL1ABC"},
      {"control characters", "DL1\r\nABC\x7F", "DL1  ABC"},
      {"C1 control", "DL\xC2\x85" "1", "DL 1"},
      {"not UTF-8: Latin-1", "M\xFCller", "M\xC3\xBCller"},
      {"a huge name", longName, std::string(kStationNameBytes, 'A')},
      {"cut inside a character", cutInside, std::string(kStationNameBytes - 1, 'B')},
      {"only spaces", " \r\n ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StationName(c.raw), c.kept) << c.name;
}

}  // namespace
}  // namespace kvt
