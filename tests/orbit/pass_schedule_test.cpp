// The service's windows: a margin either side of each pass high enough,
// asked at any time, and the logs named by the rise.

#include <gtest/gtest.h>

#include "orbit/pass_schedule.h"

namespace kvt::orbit {
namespace {

constexpr const char* kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
constexpr Place kPlace{49.73145, 8.95564, 120};

TEST(PassSchedule, AMarginEitherSideOfEachPassHighEnough) {
  std::string error;
  const ElementHistory history = ElementHistory::Of({*ParseElementSet(kLine1, kLine2).set}, error);
  const UnixTime evening = 1221933600;  // 2008-09-20T18:00Z
  // Passes over six hours from 18:00 UTC; the test needs the first below 20° and the second above.
  const std::vector<Pass> passes = PassFinder(history, kPlace).Between(evening, evening + 6 * 3600);
  ASSERT_GE(passes.size(), 3u);
  const Pass& low = passes[0];  // 14.5°
  const Pass& high = passes[1];
  ASSERT_LT(low.maxElevationDeg, 20);
  ASSERT_GT(high.maxElevationDeg, 20);

  // A pass counts if it rises to 20°; its window runs from 60 s before the rise to 60 s after the
  // set.
  const ScheduleRules rules{.minElevationDeg = 20, .marginS = 60};
  const struct {
    const char* when;
    UnixTime now;
    const Pass* expected;
  } cases[] = {
      {"long before", evening, &high},  // the low pass is left out
      {"inside the margin before the rise", high.aos - 30, &high},
      {"during the pass", high.tca, &high},
      {"inside the margin after the set", high.los + 59, &high},
      {"after the margin", high.los + 61, nullptr},
  };
  // Asked before the low pass, the window skips it for the high one; 59 s after set is still in
  // the high pass's window, 61 s after gives the next pass of 20° or more.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const auto window = NextReceptionWindow(history, kPlace, c.now, rules);
    ASSERT_TRUE(window);
    if (c.expected) {
      EXPECT_NEAR(window->pass.aos, c.expected->aos, 0.5);
      EXPECT_NEAR(window->start, c.expected->aos - 60, 0.5);
      EXPECT_NEAR(window->end, c.expected->los + 60, 0.5);
    } else {
      EXPECT_GT(window->pass.aos, high.los);
      EXPECT_GE(window->pass.maxElevationDeg, 20);
    }
  }
  // No pass reaches 90°, so no window is found.
  EXPECT_FALSE(NextReceptionWindow(history, kPlace, evening, {.minElevationDeg = 90}));
  // The name is the rise's UTC date, hour and minute: the high pass rises at 19:52.
  EXPECT_EQ(PassLogName(high.aos), "2008-09-20-1952.kss");
}

}  // namespace
}  // namespace kvt::orbit
