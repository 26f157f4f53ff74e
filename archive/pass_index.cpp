#include "archive/pass_index.h"

namespace kvt {

std::string PassIndex::ReadFrom(ArchiveStore& store, std::size_t keep) {
  passes_.resize(keep);
  TimeRange range;
  if (!passes_.empty()) range.fromMs = passes_.back().lastMs + 1;
  // A minute that holds the end of the last pass kept is read again in part:
  // only its records after that end would count, which its sums cannot tell
  // apart, so the last pass kept is read again whole instead (see Refresh).
  const std::string error = store.ForEachMinute(range, [&](const BucketStats& minute) {
    if (passes_.empty() || minute.firstMs - passes_.back().lastMs >= gapMs_) passes_.emplace_back();
    passes_.back().Merge(minute);
    return true;
  });
  records_ = 0;
  for (const BucketStats& pass : passes_) records_ += pass.count;
  return error;
}

std::string PassIndex::Refresh(ArchiveStore& store, std::size_t* firstChanged) {
  std::uint64_t total = 0;
  if (std::string error = store.CountRecords({}, total); !error.empty()) return error;
  const std::vector<BucketStats> before = passes_;
  // The last pass ends no later than its last minute; dropping it and reading
  // on from the pass before it reads that pass's minutes again whole.
  const std::size_t keep = passes_.empty() ? 0 : passes_.size() - 1;
  std::string error = ReadFrom(store, keep);
  if (error.empty() && records_ != total) error = ReadFrom(store, 0);
  if (!error.empty()) {
    passes_ = before;
    return error;
  }
  if (firstChanged) {
    std::size_t first = 0;
    while (first < passes_.size() && first < before.size() && passes_[first] == before[first]) ++first;
    *firstChanged = first;
  }
  return {};
}

}  // namespace kvt
