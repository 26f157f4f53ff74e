#pragma once
// The stored hour and day sums of an archive, kept in memory for a reader
// that reads spans of the same archive again and again (the mission window's
// charts, a zoom or pan step at a time): a step then reads a few thousand
// sums from memory rather than from SQLite. A level is read whole the first
// time it is needed (some MB for a mission of years) and dropped whenever
// the archive changed since: a commit by this connection or another.

#include <cstdint>
#include <span>
#include <vector>

#include "archive/bucket_stats.h"

namespace kvt {

class SumsInMemory {
 public:
  // What a level holds: its buckets in time order.
  struct Bucket {
    std::int64_t startMs;
    BucketStats stats;
  };

  // Level numbers are the store's (0 minutes, 1 hours, 2 days); minutes are
  // far too many to keep and never are.
  static constexpr int kFirstKeptLevel = 1;
  static constexpr int kLevelCount = 3;

  bool Enabled() const { return enabled_; }
  bool Keeps(int level) const { return enabled_ && level >= kFirstKeptLevel && level < kLevelCount; }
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

  bool Holds(int level) const { return levels_[level].held; }
  // Fills a level; `buckets` come in time order.
  void Hold(int level, std::vector<Bucket> buckets);

  // The buckets of a held level that start in [fromMs, toMs).
  std::span<const Bucket> Between(int level, std::int64_t fromMs, std::int64_t toMs) const;

 private:
  struct Level {
    bool held = false;
    std::vector<Bucket> buckets;
  };
  void Drop();

  bool enabled_ = false;
  Stamp stamp_;
  Level levels_[kLevelCount];
};

}  // namespace kvt
