// The archive's texts: InfluxDB lines, stored sums.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/bucket_stats.h"
#include "archive/influx_line.h"
#include "decoder/channels.h"
#include "archive_fixtures.h"

namespace kvt {
namespace {

TEST(InfluxLine, IsOneLinePerStation) {
  ArchivedRecord record;
  record.timeMs = 1206800404902;
  record.payload = archivetest::PayloadNumber(718);
  record.stations = {"DL1ABC", "my station,1"};
  std::string lines;
  EXPECT_EQ(AppendInfluxLines(lines, record), 2u);
  EXPECT_TRUE(lines.starts_with("zevorin_kvt,station=DL1ABC battery_bus_v=")) << lines;
  EXPECT_NE(lines.find("\nzevorin_kvt,station=my\\ station\\,1 battery_bus_v="), std::string::npos) << lines;
  EXPECT_NE(lines.find(",edac=718i,status_low=206i,status_high=2i 1206800404902000000\n"), std::string::npos) << lines;
}

TEST(InfluxLine, TheTimeInNanosecondsTellsTheRecordsOfAMillisecondApart) {
  struct Case {
    std::optional<std::int64_t> timeMs;
    std::uint32_t numberInMs;
    std::string time;  // empty: no line, InfluxDB has no place for it
  };
  const Case cases[] = {
      {1206800404902, 0, "1206800404902000000"},   {1206800404902, 1, "1206800404902000001"},
      {1206800404902, 524287, "1206800404902524287"}, {0, 7, "7"},
      {9223372036853, 999'999, "9223372036853999999"},  // 2262-04-11, InfluxDB's last day
      {9223372036855, 0, ""},                         {std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    ArchivedRecord record;
    record.timeMs = c.timeMs;
    record.numberInMs = c.numberInMs;
    record.payload = archivetest::PayloadNumber(1);
    record.stations = {"A"};
    std::string lines;
    EXPECT_EQ(AppendInfluxLines(lines, record), c.time.empty() ? 0u : 1u) << c.time;
    if (!c.time.empty()) {
      EXPECT_TRUE(lines.ends_with(" " + c.time + "\n")) << lines;
    }
  }
}

TEST(InfluxLine, StationsThatReadAsOneTagMakeOneLine) {
  // A backslash at the end is written as a slash, a tab as a space: the same series, so one point.
  ArchivedRecord record;
  record.timeMs = 1206800404902;
  record.stations = {"ends\\", "ends/", "a\tb", "a b", "c"};
  std::string lines;
  EXPECT_EQ(AppendInfluxLines(lines, record), 3u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

TEST(BucketStats, ReadBackAsStored) {
  BucketStats stats;
  stats.Add(60'500, archivetest::PayloadNumber(3));
  stats.Add(61'700, archivetest::PayloadNumber(200));
  EXPECT_EQ(DecodeBucket(EncodeBucket(stats, 60'000), 60'000), stats);
  EXPECT_FALSE(DecodeBucket(std::vector<std::uint8_t>(5), 0).has_value());
}

TEST(BucketStats, MinAndMaxFollowTheCalibration) {
  BucketStats stats;
  stats.Add(0, archivetest::PayloadNumber(10));  // channel 3's raw byte 50
  stats.Add(1, archivetest::PayloadNumber(20));  // 100
  // Base Temp falls as its byte rises.
  EXPECT_EQ(stats.Min(2), ChannelValue(2, 100));
  EXPECT_EQ(stats.Max(2), ChannelValue(2, 50));
  EXPECT_LT(stats.Min(2), stats.Max(2));
}

}  // namespace
}  // namespace kvt
