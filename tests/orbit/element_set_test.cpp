// Reading element sets: the fields by their columns, checksums, ranges, a
// bad line named; files with and without name lines.

#include <gtest/gtest.h>

#include <string>

#include "orbit/element_set.h"

namespace kvt::orbit {
namespace {

// The ISS's set of the verification era, its checksums right.
constexpr const char* kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

TEST(ElementSet, ReadsTheFieldsByTheirColumns) {
  const ElementSetReading reading = ParseElementSet(kLine1, kLine2, "0 ISS (ZARYA)  \r");
  ASSERT_TRUE(reading.set) << reading.error;
  const ElementSet& set = *reading.set;
  EXPECT_EQ(set.name, "ISS (ZARYA)");
  EXPECT_EQ(set.norad, 25544);
  EXPECT_EQ(UtcTextMs(set.epoch), "2008-09-20T12:25:40.104Z");
  EXPECT_DOUBLE_EQ(set.meanMotionDot, -0.00002182);
  EXPECT_DOUBLE_EQ(set.meanMotionDotDot, 0);
  EXPECT_DOUBLE_EQ(set.bstar, -0.11606e-4);
  EXPECT_DOUBLE_EQ(set.inclinationDeg, 51.6416);
  EXPECT_DOUBLE_EQ(set.raanDeg, 247.4627);
  EXPECT_DOUBLE_EQ(set.eccentricity, 0.0006703);
  EXPECT_DOUBLE_EQ(set.argumentOfPerigeeDeg, 130.5360);
  EXPECT_DOUBLE_EQ(set.meanAnomalyDeg, 325.0288);
  EXPECT_DOUBLE_EQ(set.meanMotionRevPerDay, 15.72125391);
  EXPECT_EQ(set.line1, kLine1);
}

struct BadSet {
  const char* name;
  std::string line1;
  std::string line2;
  const char* error;  // the start of the message
};

// The line with `text` from `column` on, its checksum made right again.
std::string With(std::string line, std::size_t column, const std::string& text) {
  line.replace(column - 1, text.size(), text);
  int sum = 0;
  for (std::size_t i = 0; i < 68; ++i) sum += line[i] == '-' ? 1 : (line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : 0);
  line[68] = static_cast<char>('0' + sum % 10);
  return line;
}

// Sets only column 69, so the sum no longer matches unless the character is the right one.
std::string WithChecksum(std::string line, char checksum) {
  line[68] = checksum;
  return line;
}

TEST(ElementSet, NamesTheBadLine) {
  const BadSet cases[] = {
      {"checksum", WithChecksum(kLine1, '8'), kLine2, "line 1: checksum is '8', the line's digits give 7"},
      {"short", kLine1, std::string(kLine2).substr(0, 60), "line 2: has 60 columns"},
      {"swapped", kLine2, kLine1, "line 1: does not start with '1 '"},
      {"two satellites", kLine1, With(kLine2, 3, "25545"), "line 2: satellite 25545 follows"},
      {"inclination", kLine1, With(kLine2, 9, "181.6416"), "line 2: inclination '181.6416'"},
      {"epoch day", With(kLine1, 21, "400.51782528"), kLine2, "line 1: epoch day '400.51782528'"},
      {"eccentricity", kLine1, With(kLine2, 27, "00-6703"), "line 2: eccentricity"},
      {"drag", With(kLine1, 54, "-1x606-4"), kLine2, "line 1: drag term"},
  };
  // Messages are matched by their start only: rfind(prefix, 0) is 0 just when the error begins
  // with the prefix.
  for (const BadSet& c : cases) {
    SCOPED_TRACE(c.name);
    const ElementSetReading reading = ParseElementSet(c.line1, c.line2);
    EXPECT_FALSE(reading.set);
    EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
  }
}

TEST(ElementSet, FilesWithAndWithoutNameLines) {
  const std::string two = std::string(kLine1) + "\n" + kLine2 + "\n";
  const std::string three = "ISS (ZARYA)\r\n" + std::string(kLine1) + "\r\n" + kLine2 + "\r\n\r\n";
  // CRLF ends and a trailing blank line are accepted; only the three-line set gets a name.
  ASSERT_EQ(ParseElementFile(two + three).sets.size(), 2u);
  EXPECT_EQ(ParseElementFile(two + three).sets[1].name, "ISS (ZARYA)");
  EXPECT_EQ(ParseElementFile(two).sets[0].name, "");

  const ElementFileReading broken = ParseElementFile(two + "NAME\n" + kLine1 + "\n" + WithChecksum(kLine2, '0') + "\n");
  EXPECT_TRUE(broken.sets.empty());
  EXPECT_EQ(broken.error.rfind("line 5: checksum", 0), 0u) << broken.error;
  EXPECT_EQ(ParseElementFile(two + kLine1 + "\n").error.rfind("line 3: line 1 of an element set without", 0), 0u);
  EXPECT_EQ(ParseElementFile("\n\n").error, "no element set in it");
}

}  // namespace
}  // namespace kvt::orbit
