#pragma once
// The sums the archive stores per minute, hour and day, finest first: each
// level is added up from the one before.

#include <cstdint>
#include <iterator>

namespace kvt {

struct SumLevel {
  const char* table;
  std::int64_t widthMs;
};
inline constexpr SumLevel kSumLevels[] = {
    {"bucket_minute", 60'000}, {"bucket_hour", 3'600'000}, {"bucket_day", 86'400'000}};
inline constexpr int kSumLevelCount = static_cast<int>(std::size(kSumLevels));

// The start of the bucket of `width` that `t` lies in (t >= 0).
constexpr std::int64_t FloorTo(std::int64_t t, std::int64_t width) { return t - t % width; }

}  // namespace kvt
