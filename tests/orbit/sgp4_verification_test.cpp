// The model against the published verification set: Vallado's SGP4-VER.TLE
// with the positions and velocities of his reference program in
// tcppver.out, both as Debian's python3-sgp4 ships them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/sgp4.h"

namespace kvt::orbit {
namespace {

// One verification case holds the two element lines, the stop time and step in minutes taken from
// the tail of the second line, and the reference rows listed for it.
struct Case {
  std::string line1;
  std::string line2;  // with the start, stop and step in minutes after column 69
  double stop = 0;
  double step = 0;
  struct Row {
    // Minutes after the epoch, then the reference position and velocity, which are compared with
    // positionKm and velocityKmPerS.
    double t;
    double r[3];
    double v[3];
  };
  std::vector<Row> rows;
};

// First reads the element file: a line starting "1 " opens a case, and the next "2 " line
// completes it. Then it reads the listing, where each line containing "xx" begins a block, and
// lines of seven numbers go to the current case. Rows past the last case are dropped.
std::vector<Case> ReadCases() {
  std::vector<Case> cases;
  std::ifstream tle(KVT_SGP4_VERIFICATION "/SGP4-VER.TLE");
  std::string line;
  while (std::getline(tle, line)) {
    if (line.rfind("1 ", 0) == 0) {
      cases.push_back({line, {}, 0, 0, {}});
    } else if (line.rfind("2 ", 0) == 0 && !cases.empty()) {
      cases.back().line2 = line;
      std::istringstream extra(line.substr(69));
      double start = 0;
      // The start time is read only so that the stream moves past it to the stop time and the
      // step.
      extra >> start >> cases.back().stop >> cases.back().step;
    }
  }
  std::ifstream out(KVT_SGP4_VERIFICATION "/tcppver.out");
  std::size_t index = 0;
  bool started = false;
  while (std::getline(out, line)) {
    if (line.find("xx") != std::string::npos) {
      // The first "xx" line leaves the index at 0 and each later one advances it, so listing
      // blocks pair with cases in file order.
      index += started ? 1 : 0;
      started = true;
      continue;
    }
    std::istringstream numbers(line);
    Case::Row row{};
    if (numbers >> row.t >> row.r[0] >> row.r[1] >> row.r[2] >> row.v[0] >> row.v[1] >> row.v[2]) {
      if (index < cases.size()) cases[index].rows.push_back(row);
    }
  }
  return cases;
}

// The number in columns 3 to 7 of the first line.
long Norad(const Case& c) { return std::stol(c.line1.substr(2, 5)); }

// The cases whose reference listing stops before their stop time, and the
// error the reference program stopped with.
struct Ending {
  long norad;
  Sgp4Error error;
};
constexpr Ending kEndings[] = {
    {22312, Sgp4Error::Eccentricity},
    {28350, Sgp4Error::Eccentricity},
    {28872, Sgp4Error::Decayed},
    {29141, Sgp4Error::Decayed},
};

TEST(Sgp4Verification, NearEarthCasesWithinAMetreAndAMillimetrePerSecond) {
  const std::vector<Case> cases = ReadCases();
  ASSERT_EQ(cases.size(), 33u) << "python3-sgp4's verification files (scripts/install-deps.sh installs them)";
  int nearEarth = 0, deepSpace = 0, rows = 0;
  double worstDr = 0, worstDv = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("satellite " + std::to_string(Norad(c)));
    ElementSetReading reading = ParseElementSet(c.line1, c.line2);
    if (Norad(c) >= 33333 && Norad(c) <= 33335) {
      // Hand-made error cases whose checksums were left as they were.
      EXPECT_NE(reading.error.find("checksum"), std::string::npos) << reading.error;
      // These three cases must first fail on their checksum, and are then read again with checksum
      // checking turned off.
      reading = ParseElementSet(c.line1, c.line2, {}, {.checkChecksums = false});
    }
    ASSERT_TRUE(reading.set) << reading.error;
    std::string refusal;
    const auto model = Sgp4::Start(*reading.set, refusal);
    // Every refusal must name a deep-space orbit. Such cases are counted and skipped.
    if (!model) {
      EXPECT_NE(refusal.find("deep-space orbit"), std::string::npos) << refusal;
      ++deepSpace;
      continue;
    }
    ++nearEarth;
    ASSERT_FALSE(c.rows.empty());
    for (const Case::Row& row : c.rows) {
      const Sgp4Result result = model->At(row.t);
      ASSERT_EQ(result.error, Sgp4Error::None) << "at " << row.t << " min: " << Sgp4ErrorText(result.error);
      const Vector3& r = result.state.positionKm;
      const Vector3& v = result.state.velocityKmPerS;
      // The three-argument hypot is the length of the difference vector. In kilometres, 1e-3 is a
      // metre, and 1e-6 km/s is a millimetre per second.
      const double dr = std::hypot(r.x - row.r[0], r.y - row.r[1], r.z - row.r[2]);
      const double dv = std::hypot(v.x - row.v[0], v.y - row.v[1], v.z - row.v[2]);
      EXPECT_LT(dr, 1e-3) << "position at " << row.t << " min off by " << dr * 1000 << " m";
      EXPECT_LT(dv, 1e-6) << "velocity at " << row.t << " min off by " << dv * 1e6 << " mm/s";
      worstDr = std::max(worstDr, dr);
      worstDv = std::max(worstDv, dv);
      ++rows;
    }
    // Where the reference stops listing before the case's stop time, the next step gives its error.
    const double next = c.rows.back().t + c.step;
    Sgp4Error expected = Sgp4Error::None;
    for (const Ending& ending : kEndings) {
      if (ending.norad == Norad(c)) expected = ending.error;
    }
    // A listing ends early exactly when its case is in kEndings. The 1e-6 keeps a next time equal
    // to the stop from being lost to rounding.
    EXPECT_EQ(next <= c.stop + 1e-6, expected != Sgp4Error::None) << "the listing ends at " << c.rows.back().t;
    if (expected != Sgp4Error::None) {
      EXPECT_EQ(model->At(next).error, expected) << "at " << next << " min: " << Sgp4ErrorText(model->At(next).error);
    }
  }
  // Together the two counts cover all 33 cases.
  EXPECT_EQ(nearEarth, 9);
  EXPECT_EQ(deepSpace, 24);
  std::printf("near-earth cases %d (%d times), largest error %.3g m and %.3g mm/s; deep-space refused %d\n", nearEarth,
              rows, worstDr * 1000, worstDv * 1e6, deepSpace);
}

}  // namespace
}  // namespace kvt::orbit
