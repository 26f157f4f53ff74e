#include "archive/archive_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "archive/record_key.h"
#include "archive/sqlite_db.h"
#include "archive/sums_in_memory.h"
#include "decoder/frame_classification.h"

namespace kvt {
namespace {

using sqlite::Statement;

// 'ZKVT': marks the file as ours; SQLite files of other programs are refused.
constexpr std::int64_t kApplicationId = 0x5A4B5654;

// Each step brings the schema from version i to i + 1; user_version holds
// the number of steps taken.
//
// A record's key and stored frame are as record_key.h says: a time range is
// a key range, and no index on time is needed. A record holds its first
// reception (station, source, offset); the table reception holds the others.
// Records without a time are kept apart, one per reception.
constexpr const char* kMigrations[] = {
    R"(CREATE TABLE station(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
       CREATE TABLE source(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
       CREATE TABLE record(key INTEGER PRIMARY KEY, frame BLOB NOT NULL, station INTEGER NOT NULL,
                           source INTEGER NOT NULL, offset INTEGER NOT NULL);
       CREATE TABLE reception(record INTEGER NOT NULL, station INTEGER NOT NULL, source INTEGER NOT NULL,
                              offset INTEGER NOT NULL, PRIMARY KEY(record, station, source, offset)) WITHOUT ROWID;
       CREATE TABLE untimed(source INTEGER NOT NULL, offset INTEGER NOT NULL, station INTEGER NOT NULL,
                            frame BLOB NOT NULL, PRIMARY KEY(source, offset, station)) WITHOUT ROWID;
       CREATE TABLE bucket_minute(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
       CREATE TABLE bucket_hour(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
       CREATE TABLE bucket_day(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
       CREATE TABLE state(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;)",
};
constexpr std::int64_t kSchemaVersion = std::size(kMigrations);

constexpr std::int64_t kSameFrameMs = 2000;  // identical frames closer than this are one
constexpr int kBusyTimeoutMs = 3000;

// The stored sums, finest first; each level is added up from the one before.
struct Level {
  const char* table;
  std::int64_t widthMs;
};
constexpr Level kLevels[] = {{"bucket_minute", 60'000}, {"bucket_hour", 3'600'000}, {"bucket_day", 86'400'000}};
constexpr int kLevelCount = std::size(kLevels);
static_assert(kLevelCount == SumsInMemory::kLevelCount);

// The state key that marks an archive whose sums were counted from its
// records by this version or a later one (see Impl::CountSumsAgain).
constexpr char kSumsCountedKey[] = "archive sums counted";

// Buckets waiting in memory before they are written, within a batch.
constexpr std::size_t kPendingBuckets = 4096;

constexpr std::int64_t FloorTo(std::int64_t t, std::int64_t width) { return t - t % width; }  // t >= 0

// AX.25 positions are frame positions less the command byte and the 1-based count.
constexpr int kAx25Payload = kPayloadPosition - 2;

// The header our station and the usual modems give a telemetry frame: RADIRO
// (SSID byte 0x60), ZVORIN (0x61, the last address), UI control, no layer 3.
std::array<std::uint8_t, kAx25Payload> UsualHeader() {
  std::array<std::uint8_t, kAx25Payload> header{};
  for (int i = 0; i < kCallsignLength; ++i) {
    header[kDestinationPosition - 2 + i] = static_cast<std::uint8_t>(kTelemetryDestination[i] << 1);
    header[kSourcePosition - 2 + i] = static_cast<std::uint8_t>(kTelemetrySource[i] << 1);
  }
  header[kDestinationPosition - 2 + kSsidOffset] = 0x60;
  header[kSourcePosition - 2 + kSsidOffset] = 0x61;
  header[kControlPosition - 2] = kControlUi;
  header[kProtocolPosition - 2] = kNoLayer3;
  return header;
}

// The bytes kept for a telemetry frame (see kMigrations).
std::span<const std::uint8_t> StoredFrame(std::span<const std::uint8_t> ax25) {
  static const std::array<std::uint8_t, kAx25Payload> usual = UsualHeader();
  if (std::equal(usual.begin(), usual.end(), ax25.begin())) return ax25.subspan(kAx25Payload);
  return ax25;
}

std::string WithPath(const std::string& path, const std::string& text) { return path + ": " + text; }

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

std::string DefaultArchivePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return base + "/zevorin-kvt/archive.sqlite";
}

std::vector<std::uint8_t> UsualTelemetryAx25(const Payload& payload) {
  const auto header = UsualHeader();
  std::vector<std::uint8_t> ax25(header.size() + payload.size());
  std::copy(payload.begin(), payload.end(), std::copy(header.begin(), header.end(), ax25.begin()));
  return ax25;
}

void AddCounts::Count(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::NewRecord: ++newRecords; break;
    case AddOutcome::NewReception: ++newReceptions; break;
    case AddOutcome::Known: ++known; break;
    case AddOutcome::NotTelemetry: ++notTelemetry; break;
  }
}

TelemetryRecord ArchivedRecord::Telemetry() const { return FillRecord(payload, ""); }

// ---------------------------------------------------------------------------

struct ArchiveStore::Impl {
  std::string path;
  sqlite::DbHandle db;
  bool readOnly = false;
  bool batchOpen = false;

  // Ids of names already looked up or stored; cleared when a batch is rolled back.
  struct NameCache {
    std::unordered_map<std::string, std::int64_t> ids;
    std::string lastName;
    std::optional<std::int64_t> lastId;
    void Remember(const std::string& name, std::int64_t id) {
      lastName = name;
      lastId = id;
    }
    void Clear() {
      ids.clear();
      lastId.reset();
    }
  };
  NameCache stationIds;
  NameCache sourceIds;

  // Statements of the batches, prepared once.
  Statement insertRecord, moveRecord, moveReceptions, insertReception, insertUntimed;
  Statement findStation, insertStation, findSource, insertSource, setState;
  std::array<Statement, kLevelCount> readBucket, writeBucket, deleteBucket, bucketRange;
  Statement recordRange, dataVersion;

  // The sums of a reader that asked to keep them.
  SumsInMemory sums;

  // Drops the sums kept in memory if the archive changed since they were read.
  int CheckSums() {
    if (!sums.Enabled()) return SQLITE_OK;
    const int rc = dataVersion.Step();
    if (rc != SQLITE_ROW) return rc;
    sums.Check({dataVersion.Int(0), sqlite3_total_changes64(db.get())});
    dataVersion.Reset();
    return SQLITE_OK;
  }

  // A message for a failed SQLite call, in the user's terms.
  std::string Failure(int code) const {
    switch (code & 0xFF) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return WithPath(path, "the archive is in use by another program that writes to it; try again when it has finished");
      case SQLITE_FULL: return WithPath(path, "the disk is full; nothing of this run was added");
      case SQLITE_READONLY: return WithPath(path, "the archive cannot be written (read-only)");
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: return WithPath(path, "the archive is damaged or no SQLite file; it was left as it is");
      case SQLITE_IOERR:
        if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE)
          return WithPath(path, "the archive could not be written (disk full or file too large); nothing of this run was added");
        break;
      default: break;
    }
    return WithPath(path, sqlite3_errstr(code));
  }

  int Prepare(Statement& statement, const std::string& sql) {
    if (!statement.Ok()) statement = Statement(db.get(), sql);
    return statement.Ok() ? SQLITE_OK : statement.PrepareResult();
  }

  int PrepareAll() {
    int rc = SQLITE_OK;
    auto prepare = [&](Statement& statement, const std::string& sql) {
      if (rc == SQLITE_OK) rc = Prepare(statement, sql);
    };
    prepare(insertRecord, "INSERT INTO record(key, frame, station, source, offset) VALUES(?1, ?2, ?3, ?4, ?5)");
    prepare(moveRecord, "UPDATE record SET key = ?2 WHERE key = ?1");
    prepare(moveReceptions, "UPDATE reception SET record = ?2 WHERE record = ?1");
    prepare(insertReception, "INSERT OR IGNORE INTO reception(record, station, source, offset) VALUES(?1, ?2, ?3, ?4)");
    prepare(insertUntimed, "INSERT OR IGNORE INTO untimed(source, offset, station, frame) VALUES(?1, ?2, ?3, ?4)");
    prepare(findStation, "SELECT id FROM station WHERE name = ?1");
    prepare(insertStation, "INSERT INTO station(name) VALUES(?1)");
    prepare(findSource, "SELECT id FROM source WHERE text = ?1");
    prepare(insertSource, "INSERT INTO source(text) VALUES(?1)");
    prepare(setState, "INSERT OR REPLACE INTO state(key, value) VALUES(?1, ?2)");
    prepare(recordRange, "SELECT key, frame, station, source, offset FROM record WHERE key >= ?1 AND key < ?2 ORDER BY key");
    prepare(dataVersion, "PRAGMA data_version");
    for (int level = 0; level < kLevelCount; ++level) {
      const std::string table = kLevels[level].table;
      prepare(readBucket[level], "SELECT stats FROM " + table + " WHERE start = ?1");
      prepare(writeBucket[level], "INSERT OR REPLACE INTO " + table + "(start, stats) VALUES(?1, ?2)");
      prepare(deleteBucket[level], "DELETE FROM " + table + " WHERE start = ?1");
      prepare(bucketRange[level], "SELECT start, stats FROM " + table + " WHERE start >= ?1 AND start < ?2 ORDER BY start");
    }
    return rc;
  }

  // The id of a station or source name, stored when new.
  int NameId(NameCache& cache, Statement& find, Statement& insert, const std::string& name, std::int64_t& id) {
    // A batch mostly adds one source's receptions by one station: the last name is tried first.
    if (cache.lastId && cache.lastName == name) {
      id = *cache.lastId;
      return SQLITE_OK;
    }
    if (const auto found = cache.ids.find(name); found != cache.ids.end()) {
      id = found->second;
      cache.Remember(name, id);
      return SQLITE_OK;
    }
    int rc = find.Bind(1, name).Step();
    if (rc == SQLITE_ROW) {
      id = find.Int(0);
      find.Reset();
    } else if (rc == SQLITE_DONE) {
      rc = insert.Bind(1, name).Step();
      if (rc != SQLITE_DONE) return rc;
      id = sqlite3_last_insert_rowid(db.get());
    } else {
      return rc;
    }
    cache.ids.emplace(name, id);
    cache.Remember(name, id);
    return SQLITE_OK;
  }

  // Records of [fromKey, toKey) added up.
  int SumRecords(std::int64_t fromKey, std::int64_t toKey, BucketStats& stats) {
    Statement& range = recordRange;
    range.Bind(1, fromKey).Bind(2, toKey);
    int rc;
    while ((rc = range.Step()) == SQLITE_ROW) stats.Add(KeyTime(range.Int(0)), PayloadOfStored(range.Blob(1)));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Buckets of `level` in [fromMs, toMs) added up.
  int SumBuckets(int level, std::int64_t fromMs, std::int64_t toMs, BucketStats& stats) {
    Statement& range = bucketRange[level];
    range.Bind(1, fromMs).Bind(2, toMs);
    int rc;
    while ((rc = range.Step()) == SQLITE_ROW) {
      if (const auto bucket = DecodeBucket(range.Blob(1), range.Int(0))) stats.Merge(*bucket);
      else return SQLITE_CORRUPT;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int WriteBucket(int level, std::int64_t start, const BucketStats& stats) {
    if (stats.count == 0) return deleteBucket[level].Bind(1, start).Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    const std::vector<std::uint8_t> bytes = EncodeBucket(stats, start);
    const int rc = writeBucket[level].Bind(1, start).Bind(2, bytes).Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  void Forget() {
    stationIds.Clear();
    sourceIds.Clear();
  }

  // Versions before this one could store a minute's sums without some of its
  // records (a look-up statement left mid-run), and the hours and days above
  // it with them. Every sum is counted again from the records, once per
  // archive: the minutes in one sweep through the records, then each level
  // from the one below. One transaction; the state key marks it done.
  int CountSumsAgain() {
    int rc = PrepareAll();
    if (rc == SQLITE_OK) rc = sqlite::Execute(db.get(), "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    for (const Level& level : kLevels) {
      if (rc == SQLITE_OK) rc = sqlite::Execute(db.get(), ("DELETE FROM " + std::string(level.table)).c_str());
    }
    // Each level's buckets added up into the next, written as each is complete.
    auto sweep = [&](int level, auto&& forEachPiece) {
      std::optional<std::int64_t> start;
      BucketStats stats;
      int result = forEachPiece([&](std::int64_t timeMs, const BucketStats& piece) {
        const std::int64_t at = FloorTo(timeMs, kLevels[level].widthMs);
        int written = SQLITE_OK;
        if (start && *start != at) {
          written = WriteBucket(level, *start, stats);
          stats = BucketStats();
        }
        start = at;
        stats.Merge(piece);
        return written;
      });
      if (result == SQLITE_OK && start) result = WriteBucket(level, *start, stats);
      return result;
    };
    if (rc == SQLITE_OK) {
      rc = sweep(0, [&](auto&& add) {
        Statement records(db.get(), "SELECT key, frame FROM record ORDER BY key");
        if (!records.Ok()) return records.PrepareResult();
        int step;
        while ((step = records.Step()) == SQLITE_ROW) {
          BucketStats one;
          one.Add(KeyTime(records.Int(0)), PayloadOfStored(records.Blob(1)));
          if (const int written = add(one.firstMs, one); written != SQLITE_OK) return written;
        }
        return step == SQLITE_DONE ? SQLITE_OK : step;
      });
    }
    for (int level = 1; level < kLevelCount && rc == SQLITE_OK; ++level) {
      rc = sweep(level, [&](auto&& add) {
        Statement below(db.get(), "SELECT start, stats FROM " + std::string(kLevels[level - 1].table) + " ORDER BY start");
        if (!below.Ok()) return below.PrepareResult();
        int step;
        while ((step = below.Step()) == SQLITE_ROW) {
          const auto bucket = DecodeBucket(below.Blob(1), below.Int(0));
          if (!bucket) return SQLITE_CORRUPT;
          if (const int written = add(below.Int(0), *bucket); written != SQLITE_OK) return written;
        }
        return step == SQLITE_DONE ? SQLITE_OK : step;
      });
    }
    if (rc == SQLITE_OK) rc = setState.Bind(1, kSumsCountedKey).Bind(2, "1").Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    if (rc == SQLITE_OK) rc = sqlite::Execute(db.get(), "COMMIT");
    if (rc != SQLITE_OK) sqlite::Execute(db.get(), "ROLLBACK");
    return rc;
  }
};

// ---------------------------------------------------------------------------

namespace {

// A record's key and its first reception.
struct FirstReception {
  std::int64_t key;
  std::int64_t station;
  std::int64_t source;
  std::int64_t offset;
};

// The records of a stretch of time, read once and kept up to date by the
// batch: a log or an export comes in time order, so one read serves the
// frames of the next quarter of an hour rather than one read per frame.
class RecordWindow {
 public:
  struct Entry {
    FirstReception first;
    std::uint8_t size;
    std::array<std::uint8_t, kTelemetryFrameLength - 2> bytes;
    std::span<const std::uint8_t> Bytes() const { return {bytes.data(), size}; }
  };

  // Makes sure [fromMs, toMs) is held, reading ahead a quarter of an hour with `range`
  // (key, frame, station, source, offset of the records of a key range).
  int Cover(sqlite::Statement& range, std::int64_t fromMs, std::int64_t toMs);

  // The earliest record of these bytes in [fromMs, toMs).
  const Entry* Find(std::span<const std::uint8_t> frame, std::int64_t fromMs, std::int64_t toMs) const {
    for (auto it = LowerBound(fromMs * kKeySlots); it != entries_.end() && it->first.key < toMs * kKeySlots; ++it) {
      if (std::ranges::equal(it->Bytes(), frame)) return &*it;
    }
    return nullptr;
  }

  // The next key of millisecond `timeMs`, if it has one left.
  std::optional<std::int64_t> FreeKeyIn(std::int64_t timeMs) const {
    std::int64_t key = timeMs * kKeySlots;
    for (auto it = LowerBound(key); it != entries_.end() && it->first.key == key; ++it) ++key;
    if (key >= (timeMs + 1) * kKeySlots) return std::nullopt;
    return key;
  }

  void Insert(const FirstReception& first, std::span<const std::uint8_t> frame) {
    if (first.key < fromKey_ || first.key >= toKey_) return;
    Entry entry{first, static_cast<std::uint8_t>(std::min(frame.size(), std::size_t{kTelemetryFrameLength - 2})), {}};
    std::copy_n(frame.begin(), entry.size, entry.bytes.begin());
    entries_.insert(LowerBound(first.key), entry);
  }

  void Move(std::int64_t from, std::int64_t to) {
    const auto it = LowerBound(from);
    if (it == entries_.end() || it->first.key != from) return;
    Entry entry = *it;
    entries_.erase(it);
    entry.first.key = to;
    Insert(entry.first, entry.Bytes());
  }

  void Clear() {
    entries_.clear();
    fromKey_ = toKey_ = 0;
  }

 private:
  static constexpr std::int64_t kReadAheadMs = 15 * 60'000;
  std::vector<Entry>::const_iterator LowerBound(std::int64_t key) const {
    return std::ranges::lower_bound(entries_, key, {}, [](const Entry& e) { return e.first.key; });
  }
  std::vector<Entry>::iterator LowerBound(std::int64_t key) {
    return std::ranges::lower_bound(entries_, key, {}, [](const Entry& e) { return e.first.key; });
  }

  std::vector<Entry> entries_;
  std::int64_t fromKey_ = 0;  // held: keys in [fromKey_, toKey_)
  std::int64_t toKey_ = 0;
};

}  // namespace

struct ArchiveStore::Batch::Impl {
  ArchiveStore::Impl* store = nullptr;
  RecordWindow window;
  AddCounts counts;
  std::string failure;  // set once the batch is spent
  bool committed = false;

  // New records' sums by minute, and the minutes to add up again from their
  // records (a record moved out of them or into them).
  std::map<std::int64_t, BucketStats> pendingMinutes;
  std::set<std::int64_t> recountMinutes;
  std::pair<const std::int64_t, BucketStats>* lastMinute = nullptr;  // in pendingMinutes: the one added to last

  ~Impl() {
    if (store && !committed) {
      sqlite::Execute(store->db.get(), "ROLLBACK");
      store->Forget();
    }
    if (store) store->batchOpen = false;
  }

  std::string Fail(int code) {
    if (failure.empty()) {
      failure = store->Failure(code);
      sqlite::Execute(store->db.get(), "ROLLBACK");
      store->Forget();
      pendingMinutes.clear();
      recountMinutes.clear();
      lastMinute = nullptr;
      window.Clear();
    }
    return failure;
  }

  int AddTimed(std::int64_t timeMs, std::span<const std::uint8_t> stored, const Payload& payload,
               std::int64_t station, std::int64_t source, std::int64_t offset, AddOutcome& outcome) {
    ArchiveStore::Impl& s = *store;
    int rc = window.Cover(s.recordRange, std::max<std::int64_t>(0, timeMs - kSameFrameMs), std::min(kMaxTimeMs, timeMs + kSameFrameMs) + 1);
    if (rc != SQLITE_OK) return rc;
    const RecordWindow::Entry* same = window.Find(stored, timeMs - kSameFrameMs, timeMs + kSameFrameMs + 1);
    const std::optional<std::int64_t> sameKey = same ? std::optional(same->first.key) : std::nullopt;

    if (!sameKey) {
      std::int64_t key = 0;
      if ((rc = FreeKey(timeMs, key)) != SQLITE_OK) return rc;
      rc = s.insertRecord.Bind(1, key).Bind(2, stored).Bind(3, station).Bind(4, source).Bind(5, offset).Step();
      if (rc != SQLITE_DONE) return rc;
      window.Insert({key, station, source, offset}, stored);
      const std::int64_t minute = FloorTo(KeyTime(key), kLevels[0].widthMs);
      if (!lastMinute || lastMinute->first != minute) lastMinute = &*pendingMinutes.try_emplace(minute).first;
      if (!recountMinutes.contains(minute)) lastMinute->second.Add(KeyTime(key), payload);
      outcome = AddOutcome::NewRecord;
      return MaybeFlush();
    }

    const FirstReception& first = same->first;
    if (first.station == station && first.source == source && first.offset == offset) {
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    if ((rc = InsertReception(*sameKey, station, source, offset)) != SQLITE_OK) return rc;
    if (sqlite3_changes(s.db.get()) == 0) {
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    outcome = AddOutcome::NewReception;
    if (timeMs >= KeyTime(*sameKey)) return SQLITE_OK;

    // Heard earlier than the record says: the record moves to this time.
    std::int64_t key = 0;
    if ((rc = FreeKey(timeMs, key)) != SQLITE_OK) return rc;
    if ((rc = s.moveRecord.Bind(1, *sameKey).Bind(2, key).Step()) != SQLITE_DONE) return rc;
    if ((rc = s.moveReceptions.Bind(1, *sameKey).Bind(2, key).Step()) != SQLITE_DONE) return rc;
    window.Move(*sameKey, key);
    for (const std::int64_t t : {KeyTime(*sameKey), timeMs}) {
      const std::int64_t minute = FloorTo(t, kLevels[0].widthMs);
      recountMinutes.insert(minute);
      pendingMinutes.erase(minute);
    }
    lastMinute = nullptr;
    return MaybeFlush();
  }

  // The first key free from millisecond `timeMs` on (64 records in one
  // millisecond are full: the next one takes the next millisecond).
  int FreeKey(std::int64_t timeMs, std::int64_t& key) {
    for (std::int64_t t = timeMs;; ++t) {
      if (const int rc = window.Cover(store->recordRange, t, t + 1); rc != SQLITE_OK) return rc;
      if (const auto free = window.FreeKeyIn(t)) {
        key = *free;
        return SQLITE_OK;
      }
    }
  }

  int InsertReception(std::int64_t key, std::int64_t station, std::int64_t source, std::int64_t offset) {
    const int rc = store->insertReception.Bind(1, key).Bind(2, station).Bind(3, source).Bind(4, offset).Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int MaybeFlush() { return pendingMinutes.size() + recountMinutes.size() >= kPendingBuckets ? FlushBuckets() : SQLITE_OK; }

  // Writes the minutes' sums, then adds up again the hours and days they lie in.
  int FlushBuckets() {
    ArchiveStore::Impl& s = *store;
    std::set<std::int64_t> touched;
    int rc;
    for (const auto& [minute, added] : pendingMinutes) {
      BucketStats stats;
      Statement& read = s.readBucket[0];
      rc = read.Bind(1, minute).Step();
      if (rc == SQLITE_ROW) {
        const auto stored = DecodeBucket(read.Blob(0), minute);
        read.Reset();
        if (!stored) return SQLITE_CORRUPT;
        stats = *stored;
      } else if (rc != SQLITE_DONE) {
        return rc;
      }
      stats.Merge(added);
      if ((rc = s.WriteBucket(0, minute, stats)) != SQLITE_OK) return rc;
      touched.insert(minute);
    }
    for (const std::int64_t minute : recountMinutes) {
      BucketStats stats;
      if ((rc = s.SumRecords(minute * kKeySlots, (minute + kLevels[0].widthMs) * kKeySlots, stats)) != SQLITE_OK) return rc;
      if ((rc = s.WriteBucket(0, minute, stats)) != SQLITE_OK) return rc;
      touched.insert(minute);
    }
    pendingMinutes.clear();
    recountMinutes.clear();
    lastMinute = nullptr;
    for (int level = 1; level < kLevelCount; ++level) {
      std::set<std::int64_t> above;
      for (const std::int64_t t : touched) above.insert(FloorTo(t, kLevels[level].widthMs));
      for (const std::int64_t start : above) {
        BucketStats stats;
        if ((rc = s.SumBuckets(level - 1, start, start + kLevels[level].widthMs, stats)) != SQLITE_OK) return rc;
        if ((rc = s.WriteBucket(level, start, stats)) != SQLITE_OK) return rc;
      }
      touched = std::move(above);
    }
    return SQLITE_OK;
  }
};

int RecordWindow::Cover(sqlite::Statement& range, std::int64_t fromMs, std::int64_t toMs) {
  if (fromMs * kKeySlots >= fromKey_ && toMs * kKeySlots <= toKey_) return SQLITE_OK;
  entries_.clear();
  fromKey_ = fromMs * kKeySlots;
  toKey_ = (std::min(kMaxTimeMs, toMs + kReadAheadMs) + 1) * kKeySlots;
  range.Bind(1, fromKey_).Bind(2, toKey_);
  int rc;
  while ((rc = range.Step()) == SQLITE_ROW) {
    const std::span<const std::uint8_t> frame = range.Blob(1);
    Entry entry{{range.Int(0), range.Int(2), range.Int(3), range.Int(4)},
                static_cast<std::uint8_t>(std::min(frame.size(), std::size_t{kTelemetryFrameLength - 2})), {}};
    std::copy_n(frame.begin(), entry.size, entry.bytes.begin());
    entries_.push_back(entry);
  }
  if (rc != SQLITE_DONE) {
    Clear();
    return rc;
  }
  return SQLITE_OK;
}

ArchiveStore::Batch::Batch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ArchiveStore::Batch::Batch(Batch&&) noexcept = default;
ArchiveStore::Batch::~Batch() = default;

const AddCounts& ArchiveStore::Batch::Counts() const {
  static const AddCounts none;
  return impl_ ? impl_->counts : none;
}

namespace {
const std::string kNoBatch = "the archive could not be written: no batch was begun";
}

std::string ArchiveStore::Batch::Add(const Reception& reception, AddOutcome* outcome) {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  AddOutcome result = AddOutcome::NotTelemetry;
  if (IsTelemetryAx25(reception.ax25)) {
    ArchiveStore::Impl& s = *b.store;
    const std::span<const std::uint8_t> stored = StoredFrame(reception.ax25);
    const Payload payload = PayloadOfStored(stored);
    std::int64_t station = 0;
    std::int64_t source = 0;
    int rc = s.NameId(s.stationIds, s.findStation, s.insertStation, reception.station, station);
    if (rc == SQLITE_OK) rc = s.NameId(s.sourceIds, s.findSource, s.insertSource, reception.source, source);
    if (rc == SQLITE_OK) {
      if (reception.timeMs && *reception.timeMs >= 0 && *reception.timeMs <= kMaxTimeMs) {
        rc = b.AddTimed(*reception.timeMs, stored, payload, station, source, reception.offset, result);
      } else {
        rc = s.insertUntimed.Bind(1, source).Bind(2, reception.offset).Bind(3, station).Bind(4, stored).Step();
        if (rc == SQLITE_DONE) {
          rc = SQLITE_OK;
          result = sqlite3_changes(s.db.get()) > 0 ? AddOutcome::NewRecord : AddOutcome::Known;
        }
      }
    }
    if (rc != SQLITE_OK) return b.Fail(rc);
  }
  b.counts.Count(result);
  if (outcome) *outcome = result;
  return {};
}

std::string ArchiveStore::Batch::SetState(std::string_view key, std::string_view value) {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  const int rc = b.store->setState.Bind(1, key).Bind(2, value).Step();
  return rc == SQLITE_DONE ? std::string() : b.Fail(rc);
}

std::string ArchiveStore::Batch::Commit() {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  if (b.committed) return {};
  int rc = b.FlushBuckets();
  if (rc == SQLITE_OK) rc = sqlite::Execute(b.store->db.get(), "COMMIT");
  if (rc != SQLITE_OK) return b.Fail(rc);
  b.committed = true;
  return {};
}

// ---------------------------------------------------------------------------

ArchiveStore::ArchiveStore(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}
ArchiveStore::~ArchiveStore() = default;

sqlite3* ArchiveStore::Connection() const { return impl_->db.get(); }
std::string ArchiveStore::Failure(int code) const { return impl_->Failure(code); }

OpenedArchive ArchiveStore::Open(const std::string& path, OpenMode mode) {
  OpenedArchive opened;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  auto fail = [&](const std::string& text) {
    opened.error = WithPath(path, text);
    return std::move(opened);
  };
  if (path.empty()) return fail("no archive path (set HOME or XDG_DATA_HOME, or give --archive PATH)");

  const bool exists = FileExists(path);
  if (mode == OpenMode::ReadOnly && !exists) return fail("no archive there yet (add records to it first)");
  if (exists) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("is no archive file");
  } else {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  }

  const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  impl->db.reset(raw);
  if (rc != SQLITE_OK) {
    if ((rc & 0xFF) == SQLITE_CANTOPEN) return fail(exists ? "the archive cannot be opened" : "the archive cannot be created here");
    return fail(sqlite3_errstr(rc));
  }
  sqlite3* db = raw;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  impl->readOnly = mode == OpenMode::ReadOnly || sqlite3_db_readonly(db, "main") == 1;

  // What the file is, read before anything is written to it.
  const std::int64_t applicationId = sqlite::QueryInt(db, "PRAGMA application_id", 0, rc);
  if (rc != SQLITE_OK) return fail(impl->Failure(rc).substr(path.size() + 2));
  const std::int64_t version = sqlite::QueryInt(db, "PRAGMA user_version", 0, rc);
  const std::int64_t tables = sqlite::QueryInt(db, "SELECT count(*) FROM sqlite_schema", 0, rc);
  if (rc != SQLITE_OK) return fail(impl->Failure(rc).substr(path.size() + 2));
  const bool empty = applicationId == 0 && version == 0 && tables == 0;
  if (!empty && applicationId != kApplicationId)
    return fail("is an SQLite file of another program, no archive; it was left as it is");
  if (version > kSchemaVersion)
    return fail("the archive was made by a newer version of this program (schema " + std::to_string(version) +
                "); it was left as it is");

  if (empty || version < kSchemaVersion) {
    if (impl->readOnly) {
      if (empty) return fail(mode == OpenMode::ReadOnly ? "is an empty file, no archive" : "the archive cannot be written (read-only)");
      return fail("the archive needs an update to this version of the program, but it cannot be written (read-only)");
    }
    // WAL first (it cannot change inside a transaction), then every step in one transaction.
    if (empty && (rc = sqlite::Execute(db, "PRAGMA journal_mode = WAL")) != SQLITE_OK) return fail(impl->Failure(rc).substr(path.size() + 2));
    rc = sqlite::Execute(db, "BEGIN IMMEDIATE");
    for (std::int64_t step = version; rc == SQLITE_OK && step < kSchemaVersion; ++step) rc = sqlite::Execute(db, kMigrations[step]);
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (rc == SQLITE_OK) rc = sqlite::Execute(db, marks.c_str());
    if (rc == SQLITE_OK) rc = sqlite::Execute(db, "COMMIT");
    if (rc != SQLITE_OK) {
      sqlite::Execute(db, "ROLLBACK");
      return fail(impl->Failure(rc).substr(path.size() + 2));
    }
  }
  // A batch's pages stay in memory up to this size, so that each is written
  // once when the batch commits rather than again and again as it grows.
  if (!impl->readOnly) sqlite::Execute(db, "PRAGMA synchronous = NORMAL");
  // Sums that an earlier version may have stored short of records are counted
  // again before anything is added. Should that fail (another program
  // writing), the archive is as it was and the next open tries again.
  if (!impl->readOnly && !empty) {
    Statement counted(db, "SELECT 1 FROM state WHERE key = ?1");
    if (counted.Ok() && counted.Bind(1, kSumsCountedKey).Step() == SQLITE_DONE) impl->CountSumsAgain();
  } else if (!impl->readOnly) {
    sqlite::Execute(db, (std::string("INSERT OR IGNORE INTO state(key, value) VALUES('") + kSumsCountedKey + "', '1')").c_str());
  }

  opened.store.reset(new ArchiveStore(std::move(impl), path));
  return opened;
}

ArchiveStore::Batch ArchiveStore::Begin(std::string& error) {
  error.clear();
  Impl& s = *impl_;
  if (s.readOnly) {
    error = s.Failure(SQLITE_READONLY);
    return Batch(nullptr);
  }
  if (s.batchOpen) {
    error = WithPath(s.path, "a batch is open already");
    return Batch(nullptr);
  }
  int rc = s.PrepareAll();
  if (rc == SQLITE_OK) rc = sqlite::Execute(s.db.get(), "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    error = s.Failure(rc);
    return Batch(nullptr);
  }
  auto batch = std::make_unique<Batch::Impl>();
  batch->store = &s;
  s.batchOpen = true;
  return Batch(std::move(batch));
}

std::optional<std::string> ArchiveStore::State(std::string_view key, std::string* error) {
  Statement query(impl_->db.get(), "SELECT value FROM state WHERE key = ?1");
  int rc = query.Ok() ? query.Bind(1, key).Step() : query.PrepareResult();
  if (rc == SQLITE_ROW) return std::string(query.Text(0));
  if (rc != SQLITE_DONE && error) *error = impl_->Failure(rc);
  return std::nullopt;
}

namespace {

// A read of several statements sees one state of the archive.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db), begun_(sqlite::Execute(db, "BEGIN") == SQLITE_OK) {}
  ~ReadTransaction() {
    if (begun_) sqlite::Execute(db_, "COMMIT");
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
  bool begun_;
};

}  // namespace

std::string ArchiveStore::ForEachRecord(const TimeRange& range, bool withoutTime,
                                        const std::function<bool(const ArchivedRecord&)>& visit) {
  Impl& s = *impl_;
  sqlite3* db = s.db.get();
  ReadTransaction read(db);

  std::vector<std::string> stationNames;
  {
    Statement stations(db, "SELECT id, name FROM station");
    if (!stations.Ok()) return s.Failure(stations.PrepareResult());
    int rc;
    while ((rc = stations.Step()) == SQLITE_ROW) {
      const auto id = static_cast<std::size_t>(stations.Int(0));
      if (id >= stationNames.size()) stationNames.resize(id + 1);
      stationNames[id] = stations.Text(1);
    }
    if (rc != SQLITE_DONE) return s.Failure(rc);
  }
  auto nameOf = [&](std::int64_t id) -> const std::string& {
    static const std::string unknown;
    return id >= 0 && static_cast<std::size_t>(id) < stationNames.size() ? stationNames[id] : unknown;
  };

  // Records and their receptions, both in key order, read side by side.
  const auto [fromKey, toKey] = KeyRange(range);
  Statement records(db, "SELECT key, frame, station FROM record WHERE key >= ?1 AND key < ?2 ORDER BY key");
  Statement receptions(db, "SELECT record, station FROM reception WHERE record >= ?1 AND record < ?2 ORDER BY record, station");
  if (!records.Ok()) return s.Failure(records.PrepareResult());
  if (!receptions.Ok()) return s.Failure(receptions.PrepareResult());
  records.Bind(1, fromKey).Bind(2, toKey);
  receptions.Bind(1, fromKey).Bind(2, toKey);

  ArchivedRecord record;
  int rc;
  int receptionRc = receptions.Step();
  while ((rc = records.Step()) == SQLITE_ROW) {
    const std::int64_t key = records.Int(0);
    record.timeMs = KeyTime(key);
    record.numberInMs = static_cast<std::uint32_t>(key % kKeySlots);
    record.payload = PayloadOfStored(records.Blob(1));
    record.stations.assign(1, nameOf(records.Int(2)));
    while (receptionRc == SQLITE_ROW && receptions.Int(0) <= key) {
      if (receptions.Int(0) == key) {
        const std::string& name = nameOf(receptions.Int(1));
        if (std::ranges::find(record.stations, name) == record.stations.end()) record.stations.push_back(name);
      }
      receptionRc = receptions.Step();
    }
    if (receptionRc != SQLITE_ROW && receptionRc != SQLITE_DONE) return s.Failure(receptionRc);
    if (!visit(record)) return {};
  }
  if (rc != SQLITE_DONE) return s.Failure(rc);

  if (withoutTime) {
    Statement untimed(db, "SELECT frame, station FROM untimed ORDER BY source, offset, station");
    if (!untimed.Ok()) return s.Failure(untimed.PrepareResult());
    record.timeMs.reset();
    record.numberInMs = 0;
    while ((rc = untimed.Step()) == SQLITE_ROW) {
      record.payload = PayloadOfStored(untimed.Blob(0));
      record.stations.assign(1, nameOf(untimed.Int(1)));
      if (!visit(record)) return {};
    }
    if (rc != SQLITE_DONE) return s.Failure(rc);
  }
  return {};
}

namespace {

// Walks [fromMs, toMs) in time order in pieces: the coarsest stored sums of
// at most `widestMs` that fit whole, the records themselves at the edges.
class RangeCover {
 public:
  using Piece = std::function<bool(const BucketStats&)>;
  // With `memory`, the sums are read from there (and into it where it lacks them).
  RangeCover(std::array<Statement, kLevelCount>& levels, Statement& records, std::int64_t widestMs, const Piece& piece,
             SumsInMemory* memory = nullptr)
      : levels_(levels), records_(records), widestMs_(widestMs), piece_(piece), memory_(memory) {}

  int Cover(std::int64_t fromMs, std::int64_t toMs, int coarsest = kLevelCount - 1) {
    if (fromMs >= toMs || stopped_) return SQLITE_OK;
    for (int level = coarsest; level >= 0; --level) {
      const std::int64_t width = kLevels[level].widthMs;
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
  bool CoversTheMiddle(int level) const { return level + 1 == kLevelCount || kLevels[level + 1].widthMs > widestMs_; }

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
    Statement& range = levels_[level];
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
    Statement& range = levels_[level];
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
    records_.Bind(1, fromMs * kKeySlots).Bind(2, toMs * kKeySlots);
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
    records_.Bind(1, read.fromMs * kKeySlots).Bind(2, read.toMs * kKeySlots);
    int rc;
    while ((rc = records_.Step()) == SQLITE_ROW) records.push_back({KeyTime(records_.Int(0)), PayloadOfStored(records_.Blob(1))});
    records_.Reset();
    if (rc != SQLITE_DONE) return rc;
    memory_->HoldRecords(read, std::move(records));
    return SQLITE_OK;
  }

  std::array<Statement, kLevelCount>& levels_;
  Statement& records_;
  std::int64_t widestMs_;
  const Piece& piece_;
  SumsInMemory* memory_;
  bool stopped_ = false;
};

}  // namespace

std::string ArchiveStore::ForEachSpan(const TimeRange& range, int spans,
                                      const std::function<bool(const BucketStats&)>& visit) {
  Impl& s = *impl_;
  sqlite3* db = s.db.get();
  if (spans < 1) return {};
  ReadTransaction read(db);
  int rc = SQLITE_OK;
  // Open ends: the first and last record's time.
  std::int64_t fromMs = range.fromMs.value_or(0);
  std::int64_t toMs = range.toMs.value_or(0);
  if (!range.fromMs) fromMs = KeyTime(sqlite::QueryInt(db, "SELECT min(key) FROM record", 0, rc));
  if (rc == SQLITE_OK && !range.toMs) toMs = KeyTime(sqlite::QueryInt(db, "SELECT max(key) FROM record", -kKeySlots, rc)) + 1;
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

std::string ArchiveStore::CountRecords(const TimeRange& range, std::uint64_t& count) {
  Impl& s = *impl_;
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
  rc = cover.Cover(fromKey / kKeySlots, toKey / kKeySlots);
  return rc == SQLITE_OK ? std::string() : s.Failure(rc);
}

std::string ArchiveStore::Stats(ArchiveStats& stats) {
  Impl& s = *impl_;
  sqlite3* db = s.db.get();
  ReadTransaction read(db);
  stats = ArchiveStats();
  int rc = SQLITE_OK;
  auto count = [&](const char* sql) -> std::uint64_t {
    if (rc != SQLITE_OK) return 0;
    return static_cast<std::uint64_t>(sqlite::QueryInt(db, sql, 0, rc));
  };
  const std::uint64_t timed = count("SELECT count(*) FROM record");
  stats.recordsWithoutTime = count("SELECT count(*) FROM untimed");
  stats.records = timed + stats.recordsWithoutTime;
  stats.receptions = timed + count("SELECT count(*) FROM reception") + stats.recordsWithoutTime;
  stats.stations = count("SELECT count(*) FROM station");
  if (rc != SQLITE_OK) return s.Failure(rc);
  if (timed > 0) {
    stats.firstMs = KeyTime(sqlite::QueryInt(db, "SELECT min(key) FROM record", 0, rc));
    if (rc == SQLITE_OK) stats.lastMs = KeyTime(sqlite::QueryInt(db, "SELECT max(key) FROM record", 0, rc));
    if (rc != SQLITE_OK) return s.Failure(rc);
  }
  // Passes from the minutes' first and last times: every gap of 15 minutes
  // or more lies between two minutes.
  Statement minutes(db, "SELECT start, stats FROM bucket_minute ORDER BY start");
  if (!minutes.Ok()) return s.Failure(minutes.PrepareResult());
  std::optional<std::int64_t> lastMs;
  while ((rc = minutes.Step()) == SQLITE_ROW) {
    const auto bucket = DecodeBucket(minutes.Blob(1), minutes.Int(0));
    if (!bucket) return s.Failure(SQLITE_CORRUPT);
    if (!lastMs || bucket->firstMs - *lastMs >= kPassGapMs) ++stats.passes;
    lastMs = bucket->lastMs;
  }
  if (rc != SQLITE_DONE) return s.Failure(rc);
  stats.fileBytes = FileSize(s.path) + FileSize(s.path + "-wal");
  return {};
}

std::string ArchiveStore::ForEachMinute(const TimeRange& range, const std::function<bool(const BucketStats&)>& visit) {
  Impl& s = *impl_;
  ReadTransaction read(s.db.get());
  int rc = s.PrepareAll();
  if (rc != SQLITE_OK) return s.Failure(rc);
  const auto [fromKey, toKey] = KeyRange(range);
  // A minute that began before the range may still hold records in it.
  const std::int64_t fromMs = fromKey / kKeySlots;
  const std::int64_t toMs = toKey / kKeySlots;
  Statement& minutes = s.bucketRange[0];
  minutes.Bind(1, FloorTo(fromMs, kLevels[0].widthMs)).Bind(2, toMs);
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

std::string ArchiveStore::StationsIn(const TimeRange& range, std::vector<std::string>& stations) {
  Impl& s = *impl_;
  stations.clear();
  const auto [fromKey, toKey] = KeyRange(range);
  Statement query(s.db.get(),
                  "SELECT name FROM station WHERE id IN (SELECT station FROM record WHERE key >= ?1 AND key < ?2 "
                  "UNION SELECT station FROM reception WHERE record >= ?1 AND record < ?2) ORDER BY name");
  if (!query.Ok()) return s.Failure(query.PrepareResult());
  query.Bind(1, fromKey).Bind(2, toKey);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) stations.emplace_back(query.Text(0));
  return rc == SQLITE_DONE ? std::string() : s.Failure(rc);
}

void ArchiveStore::KeepSumsInMemory(bool keep) { impl_->sums.Enable(keep); }

std::string ArchiveStore::DataVersion(std::int64_t& version) {
  int rc = SQLITE_OK;
  version = sqlite::QueryInt(impl_->db.get(), "PRAGMA data_version", 0, rc);
  return rc == SQLITE_OK ? std::string() : impl_->Failure(rc);
}

}  // namespace kvt
