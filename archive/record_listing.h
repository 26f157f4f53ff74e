#pragma once
// The records of a time range in one order, optionally filtered, read a page
// at a time: what a table of millions of rows needs without holding them.
//
// A listing reads the archive on a connection of its own (read-only). In
// time order without a filter it is ready at once: the row count and where
// each stretch of rows begins come from the archive's stored sums, and a page
// is read from there. Any other order, or a filter, is sorted by SQLite into
// a temporary table of record keys (on disk, not in memory) whose row number
// is the listing's row: seconds on ten million records, so build such a
// listing off the thread that draws the window.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive/record_rows.h"
#include "limits/channel_limits.h"

namespace kvt {

struct StoreConnection;

// What the rows are ordered by. Channel values by their raw byte, which
// orders them as their values (the calibration is linear; a negative factor
// turns the raw order round).
enum class ListingKey { Time, Stations, Channel, Edac, StatusLow, StatusHigh };

struct ListingOrder {
  ListingKey key = ListingKey::Time;
  int channel = 0;          // with ListingKey::Channel
  bool descending = false;  // of what the column shows (a channel's value, not its byte)
};

struct ListingFilter {
  // A record whose time text (TableTime: "2024-01-01 00:00:05.037") or one of
  // whose stations' names contains this text, ASCII letters in either case.
  std::string text;
  // Only records with a channel value beyond a yellow or red limit of `limits`.
  bool crossingOnly = false;
  Limits limits;

  bool Empty() const { return text.empty() && !crossingOnly; }
};

// Which raw bytes of a channel give a value beyond one of its limits, as runs
// of bytes [first, last].
struct RawRun {
  std::uint8_t first;
  std::uint8_t last;
  friend bool operator==(const RawRun&, const RawRun&) = default;
};
std::vector<RawRun> CrossingRuns(int channel, const ChannelLimits& limits);

class RecordListing {
 public:
  // The listing of `range` in `order` through `filter`; null and a message in
  // `error` when the archive cannot be read. `cancel`, when given and set from
  // another thread, stops a sort early (with the message "cancelled").
  static std::unique_ptr<RecordListing> Open(const std::string& archivePath, const TimeRange& range,
                                             const ListingOrder& order, const ListingFilter& filter,
                                             std::string& error, const std::atomic<bool>* cancel = nullptr);
  ~RecordListing();
  RecordListing(const RecordListing&) = delete;
  RecordListing& operator=(const RecordListing&) = delete;

  std::uint64_t Count() const { return count_; }
  const ListingOrder& Order() const { return order_; }
  const ListingFilter& Filter() const { return filter_; }
  // Sorted into a temporary table (not the quick time order).
  bool Sorted() const { return sorted_; }

  // Rows [first, first + count) (fewer at the end); an empty message when it went well.
  std::string Rows(std::uint64_t first, std::size_t count, std::vector<ArchivedRecord>& rows);

 private:
  RecordListing() = default;
  std::string Build(const std::atomic<bool>* cancel);
  std::string IndexTimeOrder();
  std::string ReadRows(std::uint64_t first, std::size_t count, std::vector<ArchivedRecord>& rows);

  std::unique_ptr<StoreConnection> connection_;
  TimeRange range_;
  ListingOrder order_;
  ListingFilter filter_;
  bool sorted_ = false;
  std::uint64_t count_ = 0;
  StationNames stationNames_;

  // Time order: the first row and first time of each stretch of records.
  struct Stretch {
    std::uint64_t firstRow;
    std::int64_t firstMs;
  };
  std::vector<Stretch> stretches_;
};

}  // namespace kvt
