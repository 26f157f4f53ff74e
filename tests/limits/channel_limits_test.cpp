// A value against its channel's limits.
#include <gtest/gtest.h>

#include "limits/channel_limits.h"

namespace kvt {
namespace {

TEST(Limits, RedComesBeforeYellow) {
  // In order redLow, yellowLow, yellowHigh, redHigh.
  const ChannelLimits limits{10.0, 11.0, 40.0, 50.0};
  const struct {
    double value;
    std::optional<LimitLevel> level;
    // The limit that was crossed; 0 where no limit is crossed, and then it is not checked.
    double limit;
  } cases[] = {{9.0, LimitLevel::Red, 10.0},   {10.0, LimitLevel::Yellow, 11.0}, {11.0, std::nullopt, 0},
               {40.0, std::nullopt, 0},        {45.0, LimitLevel::Yellow, 40.0}, {50.5, LimitLevel::Red, 50.0}};
  for (const auto& c : cases) {
    const auto crossing = CheckLimits(limits, c.value);
    ASSERT_EQ(crossing.has_value(), c.level.has_value()) << c.value;
    if (crossing) {
      EXPECT_EQ(crossing->level, *c.level) << c.value;
      EXPECT_EQ(crossing->limit, c.limit) << c.value;
    }
  }
}

}  // namespace
}  // namespace kvt
