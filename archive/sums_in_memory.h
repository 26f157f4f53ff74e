#pragma once
// The stored sums of an archive, kept in memory for a reader that reads
// spans of the same archive again and again (the mission window's charts, a
// zoom or pan step at a time): a step then reads its sums from memory
// rather than from SQLite. Only the level that covers a range's middle is
// kept; its ends come from the file. Hours and days are read whole the
// first time they cover a middle (some MB for a mission of years); minutes,
// far too many for that, as a stretch around the range asked for, with as
// much again on either side, so that the pan steps that follow find theirs
// in memory. Zoomed in closer than a minute a pixel, the records themselves
// are kept in the same way. Everything is dropped whenever the archive
// changed since: a commit by this connection or another.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/bucket_stats.h"

namespace kvt {

class SumsInMemory {
 public:
  struct Bucket {
    std::int64_t startMs;
    BucketStats stats;
  };
  struct Record {
    std::int64_t timeMs;
    Payload payload;
  };
  // Start times [fromMs, toMs).
  struct Stretch {
    std::int64_t fromMs;
    std::int64_t toMs;
  };

  // Level numbers are the store's: 0 minutes, 1 hours, 2 days.
  static constexpr int kLevelCount = 3;
  static constexpr int kFirstWholeLevel = 1;

  bool Enabled() const { return enabled_; }
  void Enable(bool enabled);

  // What tells one state of the archive from the next: SQLite's data
  // version (commits of other connections) and the rows this connection
  // has changed.
  struct Stamp {
    std::int64_t otherCommits = 0;
    std::int64_t ownChanges = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  // Everything read is dropped unless the archive is still at `stamp`; then `stamp` is current.
  void Check(const Stamp& stamp);

  // Whether the buckets of `level` starting in `wanted` are in memory.
  bool Holds(int level, Stretch wanted) const;
  // What to read of `level` so that `wanted` is held: the whole level, or a stretch around it.
  Stretch ToRead(int level, Stretch wanted) const;
  // The buckets of `level` that start in `read`, in time order.
  void Hold(int level, Stretch read, std::vector<Bucket> buckets);

  // The buckets of `level` held that start in `wanted`.
  std::span<const Bucket> Between(int level, Stretch wanted) const;

  // The same for the records, their times in place of start times; what to
  // read is always a stretch around the one wanted.
  bool HoldsRecords(Stretch wanted) const;
  Stretch RecordsToRead(Stretch wanted) const;
  void HoldRecords(Stretch read, std::vector<Record> records);
  std::span<const Record> RecordsBetween(Stretch wanted) const;

 private:
  // What is held of one level, or of the records: items in the order of their `kTime`.
  template <typename Item, std::int64_t Item::*kTime>
  struct Held {
    bool held = false;
    Stretch stretch{0, 0};
    std::vector<Item> items;

    bool Holds(Stretch wanted) const { return held && stretch.fromMs <= wanted.fromMs && wanted.toMs <= stretch.toMs; }
    std::span<const Item> Between(Stretch wanted) const {
      const auto first = std::ranges::lower_bound(items, wanted.fromMs, {}, kTime);
      return {first, std::ranges::lower_bound(first, items.end(), wanted.toMs, {}, kTime)};
    }
  };
  void Drop();

  bool enabled_ = false;
  Stamp stamp_;
  Held<Bucket, &Bucket::startMs> levels_[kLevelCount];
  Held<Record, &Record::timeMs> records_;
};

}  // namespace kvt
