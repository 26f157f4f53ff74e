#pragma once
// The archive's records over a range as its stored sums give them: spans of
// equal length (what a chart of so many pixels needs, in a time that follows
// the pixels, not the records), the count of a range, the minutes that hold
// records. The store and the record listing read through these.

#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"
#include "archive/store_connection.h"

namespace kvt {

// As ArchiveStore::ForEachSpan, CountRecords and ForEachMinute say.
std::string ForEachSpan(StoreConnection& connection, const TimeRange& range, int spans,
                        const std::function<bool(const BucketStats&)>& visit);
std::string CountRecords(StoreConnection& connection, const TimeRange& range, std::uint64_t& count);
std::string ForEachMinute(StoreConnection& connection, const TimeRange& range,
                          const std::function<bool(const BucketStats&)>& visit);

}  // namespace kvt
