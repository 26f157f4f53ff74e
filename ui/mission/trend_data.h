#pragma once
// What the mission charts show of the archive, read once per step (a range
// and a number of pixel columns) and kept until the next: where the range
// holds no more records than columns, the records themselves; else each
// column's sums (count, min, max, mean per channel), placed in the column
// they sum. Status bits too when wanted, read record by record for ranges
// small enough. Asked again for what it holds, it reads nothing.
//
// What hovering tells comes from here as well, from what was read: the
// stations of a column's records alone are looked up, once per column.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"

namespace kvt::ui {

// One record's status bytes, for the status bit timeline.
struct StatusSample {
  std::int64_t timeMs = 0;
  std::uint16_t bits = 0;  // status 1 (low byte) in bits 0–7, status 2 in bits 8–15
};

// A range [fromMs, toMs) in `columns` pixel columns of equal length in
// whole milliseconds, side by side from `fromMs`, as long as covers the
// range (the archive sums the same stretches): the last column may reach
// a little past the range's end.
struct ColumnGrid {
  std::int64_t fromMs = 0;
  std::int64_t toMs = 1;
  int columns = 1;
  bool status = false;  // the status bits wanted too

  std::int64_t ColumnMs() const { return std::max<std::int64_t>((toMs - fromMs + columns - 1) / columns, 1); }
  // The time the columns span, to their right edge.
  std::int64_t EndMs() const { return fromMs + ColumnMs() * columns; }
  friend bool operator==(const ColumnGrid&, const ColumnGrid&) = default;
};

// The grid over `fromSeconds`–`toSeconds` (UTC), both ends in, in `columns` columns.
ColumnGrid GridOver(double fromSeconds, double toSeconds, int columns, bool status);

class TrendData {
 public:
  // Status bits are read record by record, so only for ranges of at most this many records.
  static constexpr std::uint64_t kStatusRecordLimit = 20'000;

  // A column's sums.
  struct Column {
    int index = 0;  // 0 … columns - 1
    BucketStats sums;
  };

  // Reads `grid` from `store` unless that is what it holds; with no store, holds nothing.
  void Read(ArchiveStore* store, const ColumnGrid& grid);
  // The archive changed: the next Read reads whatever it is asked.
  void Forget() { held_ = false; }
  // How many reads were made, for the tests and the benchmark.
  int Reads() const { return reads_; }
  // How often a pixel's stations were read for hovering (for tests).
  int StationLookups() const { return stationLookups_; }

  const ColumnGrid& Grid() const { return grid_; }
  bool ShowsRecords() const { return exact_; }
  bool IsEmpty() const { return records_.empty() && columns_.empty(); }
  int Count() const { return static_cast<int>(exact_ ? records_.size() : columns_.size()); }
  const std::vector<ArchivedRecord>& Records() const { return records_; }
  const std::vector<Column>& Columns() const { return columns_; }
  const std::vector<StatusSample>& StatusSamples() const { return status_; }
  // Why there are no status samples though wanted (too many records); empty otherwise.
  const QString& StatusMessage() const { return statusMessage_; }
  // What the read said when it went wrong; empty otherwise.
  const QString& Error() const { return error_; }

  // The smallest and largest value of `channel` read (infinities when none).
  std::pair<double, double> Extremes(int channel) const;

  // The record or column nearest pixel column `column` (of a fractional
  // place), within `reach` columns; -1 when none.
  int NearestAt(double column, double reach) const;
  // What hovering there tells of `channel`: time, value, stations; or a
  // column's times, min, mean, max, count and, once looked up, stations.
  QString HoverText(int index, int channel) const;
  // The stations of column `index`'s records, from `store`, kept until the next read.
  void LookUpStations(ArchiveStore* store, int index);

 private:
  void Clear();
  double ColumnOfMs(std::int64_t ms) const;

  ColumnGrid grid_;
  bool held_ = false;
  int reads_ = 0;
  int stationLookups_ = 0;
  bool exact_ = false;
  std::vector<ArchivedRecord> records_;
  std::vector<Column> columns_;
  std::vector<StatusSample> status_;
  QString statusMessage_;
  QString error_;
  std::map<int, std::vector<std::string>> columnStations_;
};

}  // namespace kvt::ui
