#pragma once
// Passes over the archive: records closer than a gap (15 minutes unless
// asked otherwise) form one pass. Fed the records in time order, one pass is
// kept at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"

namespace kvt {

struct PassSummary {
  BucketStats stats;                  // records, start, end, channels' min/max/sum
  std::vector<std::string> stations;  // each once, in the order first heard
  int edacFirst = 0;
  int edacLast = 0;
};

class PassCollector {
 public:
  explicit PassCollector(std::int64_t gapMs = kPassGapMs) : gapMs_(gapMs) {}

  // A record with a time, in time order. The pass before it when it starts a new one.
  std::optional<PassSummary> Add(const ArchivedRecord& record);
  // The last pass, if any.
  std::optional<PassSummary> Finish();

 private:
  std::int64_t gapMs_;
  std::optional<PassSummary> current_;
};

}  // namespace kvt
