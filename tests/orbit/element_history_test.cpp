// Which element set tells the orbit at a time: the newest whose epoch is not
// after it, else the oldest; sets of one epoch count once, and a set the
// model cannot take is refused by its epoch.

#include <gtest/gtest.h>

#include "orbit/element_history.h"

namespace kvt::orbit {
namespace {

ElementSet At(UnixTime epoch, double meanMotion = 15.5) {
  ElementSet set;
  set.norad = 25544;
  set.epoch = epoch;
  set.inclinationDeg = 51.6;
  set.eccentricity = 0.0007;
  set.meanMotionRevPerDay = meanMotion;
  return set;
}

TEST(ElementHistory, TheNewestSetNotAfterTheTimeElseTheOldest) {
  std::string error;
  const ElementHistory history = ElementHistory::Of({At(300), At(100), At(200), At(200)}, error);
  ASSERT_EQ(history.Size(), 3u) << error;
  const struct {
    UnixTime t;
    UnixTime epoch;
  } cases[] = {{50, 100}, {100, 100}, {199.9, 100}, {200, 200}, {299, 200}, {1e9, 300}};
  for (const auto& c : cases) EXPECT_EQ(history.SetAt(c.t).epoch, c.epoch) << "at " << c.t;

  const ElementHistory refused = ElementHistory::Of({At(100), At(200, 1.0)}, error);
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(error.rfind("the element set of satellite 25544 of epoch 1970-01-01T00:03:20Z cannot be used: a deep-space orbit", 0),
            0u)
      << error;
}

}  // namespace
}  // namespace kvt::orbit
