// The archive's records over a range as spans of equal length, read from
// the stored minute, hour and day sums wherever they fit: what a chart of
// so many pixels needs, in a time that follows the pixels, not the records.

#include <functional>
#include <limits>

#include "archive/sums_reader.h"

#include "archive/record_key.h"

namespace kvt {

namespace {

// Walks [fromMs, toMs) in time order in pieces: the coarsest stored sums of
// at most `widestMs` that fit whole, the records themselves at the edges.
class RangeCover {
 public:
  using Piece = std::function<bool(const BucketStats&)>;
  // With `memory`, the sums are read from there (and into it where it lacks them).
  RangeCover(std::array<sqlite::Statement, kSumLevelCount>& levels, sqlite::Statement& records, std::int64_t widestMs, const Piece& piece,
             SumsInMemory* memory = nullptr)
      : levels_(levels), records_(records), widestMs_(widestMs), piece_(piece), memory_(memory) {}

  int Cover(std::int64_t fromMs, std::int64_t toMs, int coarsest = kSumLevelCount - 1) {
    if (fromMs >= toMs || stopped_) return SQLITE_OK;
    for (int level = coarsest; level >= 0; --level) {
      const std::int64_t width = kSumLevels[level].widthMs;
      if (width > widestMs_) continue;
      const std::int64_t first = (fromMs + width - 1) / width * width;
      const std::int64_t end = toMs / width * width;
      if (first >= end) continue;
      int rc = Cover(fromMs, first, level - 1);
      if (rc == SQLITE_OK) rc = Buckets(level, first, end);
      if (rc == SQLITE_OK) rc = Cover(end, toMs, level - 1);
      return rc;
    }
    return Records(fromMs, toMs);
  }

 private:
  // Whether `level` (-1 the records) is the coarsest that fits the pieces,
  // the one that covers a range but for its ends. Only that one is kept in
  // memory: the ends are less than a bucket of the next level, read from the
  // file for less than it would cost to read a whole level into memory
  // again after every commit (tens of milliseconds for a mission's hours).
  bool CoversTheMiddle(int level) const { return level + 1 == kSumLevelCount || kSumLevels[level + 1].widthMs > widestMs_; }

  int Buckets(int level, std::int64_t fromMs, std::int64_t toMs) {
    if (memory_ && CoversTheMiddle(level)) {
      if (!memory_->Holds(level, {fromMs, toMs})) {
        if (const int rc = Load(level, memory_->ToRead(level, {fromMs, toMs})); rc != SQLITE_OK) return rc;
      }
      for (const SumsInMemory::Bucket& bucket : memory_->Between(level, {fromMs, toMs})) {
        stopped_ = !piece_(bucket.stats);
        if (stopped_) break;
      }
      return SQLITE_OK;
    }
    sqlite::Statement& range = levels_[level];
    range.Bind(1, fromMs).Bind(2, toMs);
    int rc;
    while (!stopped_ && (rc = range.Step()) == SQLITE_ROW) {
      const auto stats = DecodeBucket(range.Blob(1), range.Int(0));
      if (!stats) return SQLITE_CORRUPT;
      stopped_ = !piece_(*stats);
    }
    range.Reset();
    return stopped_ || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // The buckets of `level` that start in `read` into memory.
  int Load(int level, SumsInMemory::Stretch read) {
    std::vector<SumsInMemory::Bucket> buckets;
    sqlite::Statement& range = levels_[level];
    range.Bind(1, read.fromMs).Bind(2, read.toMs);
    int rc;
    while ((rc = range.Step()) == SQLITE_ROW) {
      const auto stats = DecodeBucket(range.Blob(1), range.Int(0));
      if (!stats) {
        rc = SQLITE_CORRUPT;
        break;
      }
      buckets.push_back({range.Int(0), *stats});
    }
    range.Reset();
    if (rc != SQLITE_DONE) return rc;
    memory_->Hold(level, read, std::move(buckets));
    return SQLITE_OK;
  }

  int Records(std::int64_t fromMs, std::int64_t toMs) {
    // Closer than a minute a piece, the records are the whole cover, read
    // again at every pan step: those kept in memory.
    if (memory_ && CoversTheMiddle(-1)) {
      if (!memory_->HoldsRecords({fromMs, toMs})) {
        if (const int rc = LoadRecords(memory_->RecordsToRead({fromMs, toMs})); rc != SQLITE_OK) return rc;
      }
      for (const SumsInMemory::Record& record : memory_->RecordsBetween({fromMs, toMs})) {
        BucketStats one;
        one.Add(record.timeMs, record.payload);
        stopped_ = !piece_(one);
        if (stopped_) break;
      }
      return SQLITE_OK;
    }
    records_.Bind(1, KeyOf(fromMs, 0)).Bind(2, KeyOf(toMs, 0));
    int rc;
    while (!stopped_ && (rc = records_.Step()) == SQLITE_ROW) {
      BucketStats one;
      one.Add(KeyTime(records_.Int(0)), PayloadOfStored(records_.Blob(1)));
      stopped_ = !piece_(one);
    }
    records_.Reset();
    return stopped_ || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int LoadRecords(SumsInMemory::Stretch read) {
    read.toMs = std::min(read.toMs, kMaxTimeMs + 1);  // a key beyond the last would not fit
    std::vector<SumsInMemory::Record> records;
    records_.Bind(1, KeyOf(read.fromMs, 0)).Bind(2, KeyOf(read.toMs, 0));
    int rc;
    while ((rc = records_.Step()) == SQLITE_ROW) records.push_back({KeyTime(records_.Int(0)), PayloadOfStored(records_.Blob(1))});
    records_.Reset();
    if (rc != SQLITE_DONE) return rc;
    memory_->HoldRecords(read, std::move(records));
    return SQLITE_OK;
  }

  std::array<sqlite::Statement, kSumLevelCount>& levels_;
  sqlite::Statement& records_;
  std::int64_t widestMs_;
  const Piece& piece_;
  SumsInMemory* memory_;
  bool stopped_ = false;
};

}  // namespace

std::string ForEachSpan(StoreConnection& s, const TimeRange& range, int spans,
                        const std::function<bool(const BucketStats&)>& visit) {
  sqlite3* db = s.db.get();
  if (spans < 1) return {};
  ReadTransaction read(db);
  int rc = SQLITE_OK;
  // Open ends: the first and last record's time.
  std::int64_t fromMs = range.fromMs.value_or(0);
  std::int64_t toMs = range.toMs.value_or(0);
  if (!range.fromMs) fromMs = KeyTime(sqlite::QueryInt(db, "SELECT min(key) FROM record", 0, rc));
  if (rc == SQLITE_OK && !range.toMs) toMs = KeyTime(sqlite::QueryInt(db, "SELECT max(key) FROM record", KeyOf(-1, 0), rc)) + 1;
  if (rc != SQLITE_OK) return s.Failure(rc);
  fromMs = std::clamp<std::int64_t>(fromMs, 0, kMaxTimeMs + 1);
  toMs = std::clamp<std::int64_t>(toMs, 0, kMaxTimeMs + 1);
  if (fromMs >= toMs) return {};
  if ((rc = s.PrepareAll()) != SQLITE_OK) return s.Failure(rc);

  const std::int64_t width = (toMs - fromMs + spans - 1) / spans;
  BucketStats current;
  // The span being summed, [spanFromMs, spanToMs): a piece is placed by a
  // division only where it starts another, not one per piece.
  std::int64_t spanFromMs = 0;
  std::int64_t spanToMs = 0;
  bool go = true;
  const RangeCover::Piece piece = [&](const BucketStats& stats) {
    if (stats.firstMs < spanFromMs || stats.firstMs >= spanToMs) {
      if (current.count > 0) {
        go = visit(current);
        current = BucketStats();
      }
      spanFromMs = fromMs + (stats.firstMs - fromMs) / width * width;
      spanToMs = spanFromMs + width;
    }
    current.Merge(stats);
    return go;
  };
  // Sums of a batch not yet committed are never kept.
  if (!s.batchOpen && (rc = s.CheckSums()) != SQLITE_OK) return s.Failure(rc);
  RangeCover cover(s.bucketRange, s.recordRange, width, piece, s.sums.Enabled() && !s.batchOpen ? &s.sums : nullptr);
  if ((rc = cover.Cover(fromMs, toMs)) != SQLITE_OK) return s.Failure(rc);
  if (go && current.count > 0) visit(current);
  return {};
}

std::string CountRecords(StoreConnection& s, const TimeRange& range, std::uint64_t& count) {
  ReadTransaction read(s.db.get());
  int rc = s.PrepareAll();
  if (rc != SQLITE_OK) return s.Failure(rc);
  const auto [fromKey, toKey] = KeyRange(range);
  count = 0;
  const RangeCover::Piece piece = [&](const BucketStats& stats) {
    count += stats.count;
    return true;
  };
  RangeCover cover(s.bucketRange, s.recordRange, std::numeric_limits<std::int64_t>::max(), piece);
  rc = cover.Cover(KeyTime(fromKey), KeyTime(toKey));
  return rc == SQLITE_OK ? std::string() : s.Failure(rc);
}

std::string ForEachMinute(StoreConnection& s, const TimeRange& range,
                          const std::function<bool(const BucketStats&)>& visit) {
  ReadTransaction read(s.db.get());
  int rc = s.PrepareAll();
  if (rc != SQLITE_OK) return s.Failure(rc);
  const auto [fromKey, toKey] = KeyRange(range);
  // A minute that began before the range may still hold records in it.
  const std::int64_t fromMs = KeyTime(fromKey);
  const std::int64_t toMs = KeyTime(toKey);
  sqlite::Statement& minutes = s.bucketRange[0];
  minutes.Bind(1, FloorTo(fromMs, kSumLevels[0].widthMs)).Bind(2, toMs);
  while ((rc = minutes.Step()) == SQLITE_ROW) {
    const auto bucket = DecodeBucket(minutes.Blob(1), minutes.Int(0));
    if (!bucket) {
      minutes.Reset();
      return s.Failure(SQLITE_CORRUPT);
    }
    if (bucket->lastMs < fromMs) continue;
    if (!visit(*bucket)) break;
  }
  minutes.Reset();
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : s.Failure(rc);
}

}  // namespace kvt
