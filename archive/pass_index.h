#pragma once
// The passes of a whole archive, kept up to date as records come: what the
// mission window lists. Built from the stored minute sums rather than the
// records (a gap of 15 minutes is wider than a minute), so a mission of ten
// million records costs its minutes once and then only what is new.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"

namespace kvt {

class PassIndex {
 public:
  explicit PassIndex(std::int64_t gapMs = kPassGapMs) : gapMs_(gapMs) {}

  // Reads what came since the last refresh: the last pass is read again (new
  // records may extend it) and any after it. Records added before the last
  // pass (an older log imported) are noticed by their count, and then every
  // pass is read again. `firstChanged` is the index of the first pass that
  // changed or is new (the pass count when none). An empty message when it went well.
  std::string Refresh(ArchiveStore& store, std::size_t* firstChanged = nullptr);

  // Each pass: its records, first and last time, channels' min/max/sum.
  const std::vector<BucketStats>& Passes() const { return passes_; }
  std::uint64_t Records() const { return records_; }

 private:
  std::string ReadFrom(ArchiveStore& store, std::size_t keep);

  std::int64_t gapMs_;
  std::vector<BucketStats> passes_;
  std::uint64_t records_ = 0;
};

}  // namespace kvt
