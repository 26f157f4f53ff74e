// The reception times of a table's records, as the chart's time axis reads them.

#include "decoder/reception_times.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kvt {
namespace {

TEST(ReceptionTimes, OneTimeARecordNaNWithoutOne) {
  ReceptionTimes times;
  times.Append("[RX] 2008-03-29 14:22:31.250 UTC");
  times.AppendUnderLast();
  times.Append("no timestamp");
  times.AppendUnderLast();
  times.Append("[RX] 2008-03-29 14:22:36 UTC 145.825 MHz");
  const std::vector<double>& read = *times.Times();
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0], 1206800551.25);
  EXPECT_EQ(read[1], 1206800551.25);  // under the same timestamp frame
  EXPECT_TRUE(std::isnan(read[2]));
  EXPECT_TRUE(std::isnan(read[3]));
  EXPECT_EQ(read[4], 1206800556.0);
}

TEST(ReceptionTimes, ClearLeavesWhatOthersHoldAsItWas) {
  ReceptionTimes times;
  times.Append("[RX] 2008-03-29 14:22:31 UTC");
  const auto held = times.Times();  // a chart still shows the last load
  times.Clear();
  times.AppendUnderLast();  // no timestamp read yet in this load
  EXPECT_EQ(held->size(), 1u);
  EXPECT_EQ((*held)[0], 1206800551.0);
  ASSERT_EQ(times.Times()->size(), 1u);
  EXPECT_TRUE(std::isnan((*times.Times())[0]));
}

}  // namespace
}  // namespace kvt
