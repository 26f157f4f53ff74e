/*
 * Keeps the buckets of each sum level, and the records, that a reader last loaded, each with the
 * stretch it was read over, so that a later query is answered from memory while that stretch still
 * covers it. Check and Enable call Drop, which empties everything once the archive's stamp has
 * changed or the cache is switched off. ToRead reads hours and days whole, and minutes and records
 * over Around's wider stretch.
 */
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

namespace {

// As much again on either side.
SumsInMemory::Stretch Around(SumsInMemory::Stretch wanted) {
  // Example: wanted [300, 500) has length 200 and reads [100, 700); wanted [100, 500) would start
  // at -300, so it is clamped to read [0, 900).
  const std::int64_t length = wanted.toMs - wanted.fromMs;
  return {std::max<std::int64_t>(wanted.fromMs - length, 0), wanted.toMs + length};
}

}  // namespace

bool SumsInMemory::Holds(int level, Stretch wanted) const { return levels_[level].Holds(wanted); }

SumsInMemory::Stretch SumsInMemory::ToRead(int level, Stretch wanted) const {
  // The full int64 range contains every start time, so once held, this level answers Holds for any
  // stretch until the next Drop.
  if (level >= kFirstWholeLevel) return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  return Around(wanted);
}

void SumsInMemory::Hold(int level, Stretch read, std::vector<Bucket> buckets) {
  levels_[level] = {true, read, std::move(buckets)};
}

std::span<const SumsInMemory::Bucket> SumsInMemory::Between(int level, Stretch wanted) const {
  return levels_[level].Between(wanted);
}

bool SumsInMemory::HoldsRecords(Stretch wanted) const { return records_.Holds(wanted); }

SumsInMemory::Stretch SumsInMemory::RecordsToRead(Stretch wanted) const { return Around(wanted); }

void SumsInMemory::HoldRecords(Stretch read, std::vector<Record> records) { records_ = {true, read, std::move(records)}; }

std::span<const SumsInMemory::Record> SumsInMemory::RecordsBetween(Stretch wanted) const { return records_.Between(wanted); }

void SumsInMemory::Drop() {
  // The memory given back, not only emptied.
  for (auto& level : levels_) level = {};
  records_ = {};
}

}  // namespace kvt
