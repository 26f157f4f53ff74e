#include "archive/sums_in_memory.h"

#include <algorithm>
#include <limits>

namespace kvt {

void SumsInMemory::Enable(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) Drop();
}

void SumsInMemory::Check(const Stamp& stamp) {
  if (stamp != stamp_) Drop();
  stamp_ = stamp;
}

bool SumsInMemory::Holds(int level, Stretch wanted) const {
  const Level& held = levels_[level];
  return held.held && held.stretch.fromMs <= wanted.fromMs && wanted.toMs <= held.stretch.toMs;
}

SumsInMemory::Stretch SumsInMemory::ToRead(int level, Stretch wanted) const {
  if (level >= kFirstWholeLevel) return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  const std::int64_t length = wanted.toMs - wanted.fromMs;
  return {std::max<std::int64_t>(wanted.fromMs - length, 0), wanted.toMs + length};
}

void SumsInMemory::Hold(int level, Stretch read, std::vector<Bucket> buckets) {
  levels_[level] = Level{true, read, std::move(buckets)};
}

std::span<const SumsInMemory::Bucket> SumsInMemory::Between(int level, Stretch wanted) const {
  const std::vector<Bucket>& buckets = levels_[level].buckets;
  const auto start = [](const Bucket& bucket) { return bucket.startMs; };
  const auto first = std::ranges::lower_bound(buckets, wanted.fromMs, {}, start);
  const auto end = std::ranges::lower_bound(first, buckets.end(), wanted.toMs, {}, start);
  return {first, end};
}

void SumsInMemory::Drop() {
  for (Level& level : levels_) level = Level{};  // the memory given back, not only emptied
}

}  // namespace kvt
