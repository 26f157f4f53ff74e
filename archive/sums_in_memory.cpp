#include "archive/sums_in_memory.h"

#include <algorithm>

namespace kvt {

void SumsInMemory::Enable(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) Drop();
}

void SumsInMemory::Check(const Stamp& stamp) {
  if (stamp != stamp_) Drop();
  stamp_ = stamp;
}

void SumsInMemory::Hold(int level, std::vector<Bucket> buckets) {
  levels_[level].buckets = std::move(buckets);
  levels_[level].held = true;
}

std::span<const SumsInMemory::Bucket> SumsInMemory::Between(int level, std::int64_t fromMs, std::int64_t toMs) const {
  const std::vector<Bucket>& buckets = levels_[level].buckets;
  const auto start = [](const Bucket& bucket) { return bucket.startMs; };
  const auto first = std::ranges::lower_bound(buckets, fromMs, {}, start);
  const auto end = std::ranges::lower_bound(first, buckets.end(), toMs, {}, start);
  return {first, end};
}

void SumsInMemory::Drop() {
  for (Level& level : levels_) {
    level.held = false;
    level.buckets = {};  // the memory given back, not only emptied
  }
}

}  // namespace kvt
