#include "archive/archive_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include "archive/archive_schema.h"
#include "archive/archive_time.h"
#include "archive/record_key.h"
#include "archive/record_window.h"
#include "archive/sqlite_db.h"
#include "archive/sum_levels.h"
#include "archive/sums_in_memory.h"
#include "base/station_name.h"
#include "decoder/frame_classification.h"

namespace kvt {
namespace {

using sqlite::Statement;

constexpr std::int64_t kSameFrameMs = 2000;  // identical frames closer than this are one
// What AddTimed returns when a millisecond holds all the records it can (no SQLite code).
constexpr int kMillisecondFull = -1;
constexpr int kBusyTimeoutMs = 3000;

// The store's names for the stored sums' levels.
constexpr auto& kLevels = kSumLevels;
constexpr int kLevelCount = kSumLevelCount;
static_assert(kLevelCount == SumsInMemory::kLevelCount);

// Buckets waiting in memory before they are written, within a batch.
constexpr std::size_t kPendingBuckets = 4096;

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

// The bytes kept for a telemetry frame (see record_key.h).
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

void ArchivedRecord::AddStation(std::string_view name) {
  if (!name.empty() && std::ranges::find(stations, name) == stations.end()) stations.emplace_back(name);
}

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
  Statement insertRecord, moveRecord, moveReceptions, insertReception, findUntimed, insertUntimed;
  Statement findStation, insertStation, findSource, insertSource, setState;
  std::array<Statement, kLevelCount> readBucket, writeBucket, deleteBucket, bucketRange;
  Statement recordRange, receptionRange, dataVersion;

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
  std::string Failure(int code) const { return WithPath(path, Reason(code)); }
  std::string Reason(int code) const {
    switch (code & 0xFF) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return "the archive is in use by another program that writes to it; try again when it has finished";
      case SQLITE_FULL: return "the disk is full; the archive is as it was before these records";
      case SQLITE_READONLY: return "the archive cannot be written (read-only)";
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: return "the archive is damaged or no SQLite file; it was left as it is";
      case SQLITE_IOERR:
        if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE)
          return "the archive could not be written (disk full or file too large); it is as it was before these records";
        break;
      default: break;
    }
    return sqlite3_errstr(code);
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
    prepare(findUntimed, "SELECT 1 FROM untimed WHERE source = ?1 AND offset = ?2 LIMIT 1");
    prepare(insertUntimed, "INSERT OR IGNORE INTO untimed(source, offset, station, frame) VALUES(?1, ?2, ?3, ?4)");
    prepare(findStation, "SELECT id FROM station WHERE name = ?1");
    prepare(insertStation, "INSERT INTO station(name) VALUES(?1)");
    prepare(findSource, "SELECT id FROM source WHERE text = ?1");
    prepare(insertSource, "INSERT INTO source(text) VALUES(?1)");
    prepare(setState, "INSERT OR REPLACE INTO state(key, value) VALUES(?1, ?2)");
    prepare(recordRange, "SELECT key, frame, station, source, offset FROM record WHERE key >= ?1 AND key < ?2 ORDER BY key");
    prepare(receptionRange, "SELECT record, station, source, offset FROM reception WHERE record >= ?1 AND record < ?2");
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
};

// ---------------------------------------------------------------------------

struct ArchiveStore::Batch::Impl {
  ArchiveStore::Impl* store = nullptr;
  RecordWindow window;
  AddCounts counts;
  std::string failure;  // set once the batch is spent
  bool committed = false;
  // The station name last given and as it is kept: a batch mostly adds one station's receptions.
  std::string lastStationGiven;
  std::string lastStationKept;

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

  std::string Fail(int code) { return Fail(store->Failure(code)); }
  std::string Fail(const std::string& message) {
    if (failure.empty()) {
      failure = message;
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
               const Claim& claim, AddOutcome& outcome) {
    ArchiveStore::Impl& s = *store;
    const std::int64_t nearFrom = std::max(kFirstTimeMs, timeMs - kSameFrameMs);
    const std::int64_t nearTo = std::min(kMaxTimeMs, timeMs + kSameFrameMs) + 1;
    int rc = window.Cover(s.recordRange, s.receptionRange, nearFrom, nearTo);
    if (rc != SQLITE_OK) return rc;
    const RecordWindow::Frame frame(stored);
    if (window.Known(frame, claim.source, claim.offset)) {
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    const std::optional<std::int64_t> sameKey = window.Unclaimed(frame, nearFrom, nearTo, claim.station, claim.source);

    if (!sameKey) {
      const std::optional<std::int64_t> key = window.FreeKeyIn(timeMs);
      if (!key) return kMillisecondFull;
      rc = s.insertRecord.Bind(1, *key).Bind(2, stored).Bind(3, claim.station).Bind(4, claim.source).Bind(5, claim.offset).Step();
      if (rc != SQLITE_DONE) return rc;
      window.Insert(*key, frame, claim);
      const std::int64_t minute = FloorTo(timeMs, kLevels[0].widthMs);
      if (!lastMinute || lastMinute->first != minute) lastMinute = &*pendingMinutes.try_emplace(minute).first;
      if (!recountMinutes.contains(minute)) lastMinute->second.Add(timeMs, payload);
      outcome = AddOutcome::NewRecord;
      return MaybeFlush();
    }

    // Another station's reception of the record, or this station's own
    // brought again by another source (a live pass and its log): one
    // reception of that station either way.
    const bool heardAlready = window.HeardBy(*sameKey, claim.station);
    if ((rc = InsertReception(*sameKey, claim)) != SQLITE_OK) return rc;
    window.AddClaim(*sameKey, claim);
    outcome = heardAlready ? AddOutcome::Known : AddOutcome::NewReception;
    if (timeMs >= KeyTime(*sameKey)) return SQLITE_OK;

    // Heard earlier than the record says: the record moves to this time.
    const std::optional<std::int64_t> key = window.FreeKeyIn(timeMs);
    if (!key) return kMillisecondFull;
    if ((rc = s.moveRecord.Bind(1, *sameKey).Bind(2, *key).Step()) != SQLITE_DONE) return rc;
    if ((rc = s.moveReceptions.Bind(1, *sameKey).Bind(2, *key).Step()) != SQLITE_DONE) return rc;
    window.Move(*sameKey, *key);
    for (const std::int64_t t : {KeyTime(*sameKey), timeMs}) {
      const std::int64_t minute = FloorTo(t, kLevels[0].widthMs);
      recountMinutes.insert(minute);
      pendingMinutes.erase(minute);
    }
    lastMinute = nullptr;
    return MaybeFlush();
  }

  // A frame without a time on the timeline: a record of each reception.
  int AddUntimed(std::span<const std::uint8_t> stored, const Claim& claim, AddOutcome& outcome) {
    ArchiveStore::Impl& s = *store;
    int rc = s.findUntimed.Bind(1, claim.source).Bind(2, claim.offset).Step();
    if (rc == SQLITE_ROW) {
      s.findUntimed.Reset();
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    if (rc != SQLITE_DONE) return rc;
    rc = s.insertUntimed.Bind(1, claim.source).Bind(2, claim.offset).Bind(3, claim.station).Bind(4, stored).Step();
    if (rc != SQLITE_DONE) return rc;
    outcome = AddOutcome::NewRecord;
    return SQLITE_OK;
  }

  int InsertReception(std::int64_t key, const Claim& claim) {
    const int rc = store->insertReception.Bind(1, key).Bind(2, claim.station).Bind(3, claim.source).Bind(4, claim.offset).Step();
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
      if ((rc = s.SumRecords(KeyOf(minute, 0), KeyOf(minute + kLevels[0].widthMs, 0), stats)) != SQLITE_OK) return rc;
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
    Claim claim{0, 0, reception.offset};
    if (reception.station != b.lastStationGiven) {
      b.lastStationGiven = reception.station;
      b.lastStationKept = StationName(reception.station);
    }
    int rc = s.NameId(s.stationIds, s.findStation, s.insertStation, b.lastStationKept, claim.station);
    if (rc == SQLITE_OK) rc = s.NameId(s.sourceIds, s.findSource, s.insertSource, reception.source, claim.source);
    if (rc == SQLITE_OK) {
      if (reception.timeMs && OnTimeline(*reception.timeMs)) {
        rc = b.AddTimed(*reception.timeMs, stored, PayloadOfStored(stored), claim, result);
      } else {
        rc = b.AddUntimed(stored, claim, result);
      }
    }
    if (rc == kMillisecondFull) return b.Fail("more than " + std::to_string(kKeySlots) + " records at " +
                                              IsoTime(*reception.timeMs) + "; a log's times cannot be right there");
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

namespace {

// A path as an SQLite URI names it.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri;
}

// The connection, read-only or for writing (made when missing). A reader of
// an archive in write-ahead-log mode shares an index file beside it with the
// writers; where that cannot be made (a read-only medium, a folder the user
// cannot write), the archive is read as a file nobody writes to.
int OpenConnection(const std::string& path, OpenMode mode, bool exists, sqlite::DbHandle& db) {
  const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  db.reset(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    rc = sqlite::Execute(raw, "SELECT count(*) FROM sqlite_schema");
  }
  const bool cannotShare = (rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY;
  if (rc == SQLITE_OK || mode != OpenMode::ReadOnly || !exists || !cannotShare) return rc;
  raw = nullptr;
  rc = sqlite3_open_v2((FileUri(path) + "?immutable=1").c_str(), &raw, flags | SQLITE_OPEN_URI, nullptr);
  db.reset(raw);
  return rc;
}

// Another program making the same archive at this moment may hold the file
// (SQLite does not wait for it here): asked again until the mode is set, by
// this program or by the other.
int SetWalMode(sqlite3* db) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    const int rc = sqlite::Execute(db, "PRAGMA journal_mode = WAL");
    if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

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

  int rc = OpenConnection(path, mode, exists, impl->db);
  if (rc != SQLITE_OK) {
    if ((rc & 0xFF) == SQLITE_CANTOPEN) return fail(exists ? "the archive cannot be opened" : "the archive cannot be created here");
    return fail(impl->Reason(rc));
  }
  sqlite3* db = impl->db.get();
  impl->readOnly = mode == OpenMode::ReadOnly || sqlite3_db_readonly(db, "main") == 1;

  using archive_schema::FileState;
  auto refusal = [&](const FileState& state) -> std::optional<std::string> {
    if (state.kind == FileState::Kind::Foreign) return "is an SQLite file of another program, no archive; it was left as it is";
    if (state.kind == FileState::Kind::Newer) {
      return "the archive was made by a newer version of this program (schema " + std::to_string(state.version) +
             "); it was left as it is";
    }
    return std::nullopt;
  };
  // What the file is, read before anything is written to it.
  FileState state;
  if ((rc = archive_schema::ReadFileState(db, state)) != SQLITE_OK) return fail(impl->Reason(rc));
  if (auto refused = refusal(state)) return fail(*refused);
  if (archive_schema::NeedsSteps(state)) {
    if (impl->readOnly) {
      if (state.kind == FileState::Kind::Empty) {
        return fail(mode == OpenMode::ReadOnly ? "is an empty file, no archive" : "the archive cannot be written (read-only)");
      }
      return fail("the archive needs an update to this version of the program, but it cannot be written (read-only)");
    }
    // WAL first, as it cannot change inside a transaction.
    if (state.kind == FileState::Kind::Empty && (rc = SetWalMode(db)) != SQLITE_OK) return fail(impl->Reason(rc));
    if ((rc = archive_schema::BringUpToDate(db, state)) != SQLITE_OK) return fail(impl->Reason(rc));
    if (auto refused = refusal(state)) return fail(*refused);
  }
  // A batch's pages stay in memory up to this size, so that each is written
  // once when the batch commits rather than again and again as it grows.
  if (!impl->readOnly) sqlite::Execute(db, "PRAGMA synchronous = NORMAL");
  // Every statement the store runs, prepared once: a table that is missing
  // or changed shows here rather than in the middle of a command.
  if ((rc = impl->PrepareAll()) != SQLITE_OK) {
    if ((rc & 0xFF) != SQLITE_ERROR) return fail(impl->Reason(rc));
    return fail(std::string("the archive is damaged (") + sqlite3_errmsg(db) + "); it was left as it is");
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
    record.numberInMs = static_cast<std::uint32_t>(KeyNumberInMs(key));
    record.payload = PayloadOfStored(records.Blob(1));
    record.stations.clear();
    record.AddStation(nameOf(records.Int(2)));
    while (receptionRc == SQLITE_ROW && receptions.Int(0) <= key) {
      if (receptions.Int(0) == key) record.AddStation(nameOf(receptions.Int(1)));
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
      record.stations.clear();
      record.AddStation(nameOf(untimed.Int(1)));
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
  rc = cover.Cover(KeyTime(fromKey), KeyTime(toKey));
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
  // A record's receptions are its stations: one station's copies from two sources are one.
  stats.receptions = timed + stats.recordsWithoutTime +
                     count("SELECT count(*) FROM (SELECT DISTINCT rc.record, rc.station FROM reception rc "
                           "JOIN record r ON r.key = rc.record WHERE rc.station <> r.station)");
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
  const std::int64_t fromMs = KeyTime(fromKey);
  const std::int64_t toMs = KeyTime(toKey);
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
