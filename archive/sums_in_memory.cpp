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

bool Within(SumsInMemory::Stretch wanted, SumsInMemory::Stretch held) {
  return held.fromMs <= wanted.fromMs && wanted.toMs <= held.toMs;
}

// As much again on either side.
SumsInMemory::Stretch Around(SumsInMemory::Stretch wanted) {
  const std::int64_t length = wanted.toMs - wanted.fromMs;
  return {std::max<std::int64_t>(wanted.fromMs - length, 0), wanted.toMs + length};
}

}  // namespace

bool SumsInMemory::Holds(int level, Stretch wanted) const {
  const Level& held = levels_[level];
  return held.held && Within(wanted, held.stretch);
}

SumsInMemory::Stretch SumsInMemory::ToRead(int level, Stretch wanted) const {
  if (level >= kFirstWholeLevel) return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  return Around(wanted);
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

bool SumsInMemory::HoldsRecords(Stretch wanted) const { return recordsHeld_ && Within(wanted, recordStretch_); }

SumsInMemory::Stretch SumsInMemory::RecordsToRead(Stretch wanted) const { return Around(wanted); }

void SumsInMemory::HoldRecords(Stretch read, std::vector<Record> records) {
  recordsHeld_ = true;
  recordStretch_ = read;
  records_ = std::move(records);
}

std::span<const SumsInMemory::Record> SumsInMemory::RecordsBetween(Stretch wanted) const {
  const auto time = [](const Record& record) { return record.timeMs; };
  const auto first = std::ranges::lower_bound(records_, wanted.fromMs, {}, time);
  const auto end = std::ranges::lower_bound(first, records_.end(), wanted.toMs, {}, time);
  return {first, end};
}

void SumsInMemory::Drop() {
  for (Level& level : levels_) level = Level{};  // the memory given back, not only emptied
  recordsHeld_ = false;
  recordStretch_ = {0, 0};
  std::vector<Record>().swap(records_);
}

}  // namespace kvt
