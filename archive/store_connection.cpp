/*
 * Opens an archive and checks it in order before handing it out: the path and kind of file, the
 * SQLite connection (read as an immutable file when a read-only open cannot share the index), what
 * the schema says, the update steps when writing, and then every statement prepared. The other
 * methods work on that connection and its statements: ids of names through a two-level cache, sums
 * of records and of buckets, and bucket writes. Reason maps failures to messages by their primary
 * result code, the low byte of SQLite's extended codes.
 */
#include "archive/store_connection.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/archive_schema.h"
#include "archive/record_key.h"

namespace kvt {
namespace {

using sqlite::Statement;

// Serves both as SQLite's wait for a busy lock and as SetWalMode's deadline, so both give up after
// three seconds.
constexpr int kBusyTimeoutMs = 3000;

std::string WithPath(const std::string& path, const std::string& text) { return path + ": " + text; }

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A path as an SQLite URI names it.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    // These three start an escape, a query and a fragment in a URI; '?' (0x3F) becomes %3F, its
    // high and low four bits each written as one hex digit.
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
  // EXRESCODE makes calls return extended codes, which is why the primary code is read below as rc
  // & 0xFF.
  const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  db.reset(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Reading the schema makes SQLite actually read the file, so a file it cannot read, or one
    // that is no database, fails here rather than later.
    rc = sqlite::Execute(raw, "SELECT count(*) FROM sqlite_schema");
  }
  const bool cannotShare = (rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY;
  // Only an existing file opened read-only whose failure is CANTOPEN or READONLY is tried again;
  // any other outcome, success included, is returned as is.
  if (rc == SQLITE_OK || mode != OpenMode::ReadOnly || !exists || !cannotShare) return rc;
  raw = nullptr;
  // With immutable=1 SQLite takes no locks and makes no shared index file; the handle of the first
  // try is closed when db is reset below.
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
    // Only a BUSY primary code is retried, every 10 ms, until the deadline; success or any other
    // failure ends the loop at once.
    if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace


std::unique_ptr<StoreConnection> StoreConnection::Open(const std::string& path, OpenMode mode, std::string& error) {
  auto connection = std::make_unique<StoreConnection>();
  connection->path = path;
  auto fail = [&](const std::string& text) {
    error = WithPath(path, text);
    return nullptr;
  };
  if (path.empty()) return fail("no archive path (set HOME or XDG_DATA_HOME, or give --archive PATH)");

  const bool exists = FileExists(path);
  if (mode == OpenMode::ReadOnly && !exists) return fail("no archive there yet (add records to it first)");
  if (exists) {
    struct stat info {};
    // A path that exists but is no regular file, such as a folder, is refused before SQLite
    // touches it.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("is no archive file");
  } else {
    std::error_code ignored;
    // A folder that cannot be made shows up as SQLITE_CANTOPEN when SQLite tries to create the
    // file, and is reported below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  }

  int rc = OpenConnection(path, mode, exists, connection->db);
  if (rc != SQLITE_OK) {
    if ((rc & 0xFF) == SQLITE_CANTOPEN) return fail(exists ? "the archive cannot be opened" : "the archive cannot be created here");
    return fail(connection->Reason(rc));
  }
  sqlite3* db = connection->db.get();
  // Also true when SQLite granted only reading to a request for writing, as it does for a file it
  // may not write.
  connection->readOnly = mode == OpenMode::ReadOnly || sqlite3_db_readonly(db, "main") == 1;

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
  if ((rc = archive_schema::ReadFileState(db, state)) != SQLITE_OK) return fail(connection->Reason(rc));
  if (auto refused = refusal(state)) return fail(*refused);
  if (archive_schema::NeedsSteps(state)) {
    if (connection->readOnly) {
      if (state.kind == FileState::Kind::Empty) {
        return fail(mode == OpenMode::ReadOnly ? "is an empty file, no archive" : "the archive cannot be written (read-only)");
      }
      return fail("the archive needs an update to this version of the program, but it cannot be written (read-only)");
    }
    // WAL first, as it cannot change inside a transaction.
    if (state.kind == FileState::Kind::Empty && (rc = SetWalMode(db)) != SQLITE_OK) return fail(connection->Reason(rc));
    if ((rc = archive_schema::BringUpToDate(db, state)) != SQLITE_OK) return fail(connection->Reason(rc));
    if (auto refused = refusal(state)) return fail(*refused);
  }
  // A batch's pages stay in memory up to this size, so that each is written
  // once when the batch commits rather than again and again as it grows.
  if (!connection->readOnly) sqlite::Execute(db, "PRAGMA synchronous = NORMAL");
  // Every statement the store runs, prepared once: a table that is missing
  // or changed shows here rather than in the middle of a command.
  if ((rc = connection->PrepareAll()) != SQLITE_OK) {
    // Preparing gives SQLITE_ERROR for a table or column that is missing or different, reported as
    // damage with SQLite's own message; other codes, such as BUSY, go through Reason.
    if ((rc & 0xFF) != SQLITE_ERROR) return fail(connection->Reason(rc));
    return fail(std::string("the archive is damaged (") + sqlite3_errmsg(db) + "); it was left as it is");
  }

  error.clear();
  return connection;
}

std::string StoreConnection::Failure(int code) const { return WithPath(path, Reason(code)); }

std::string StoreConnection::Reason(int code) const {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the archive is in use by another program that writes to it; try again when it has finished";
    case SQLITE_FULL: return "the disk is full; the archive is as it was before these records";
    case SQLITE_READONLY: return "the archive cannot be written (read-only)";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "the archive is damaged or no SQLite file; it was left as it is";
    case SQLITE_IOERR:
      // Only these write failures get a message of their own; any other I/O error falls through to
      // SQLite's text for its full extended code.
      if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE) {
        return "the archive could not be written (disk full or file too large); it is as it was before these records";
      }
      break;
    default: break;
  }
  return sqlite3_errstr(code);
}

int StoreConnection::PrepareAll() {
  int rc = SQLITE_OK;
  // Stops at the first failure, whose code is returned, and skips statements already prepared, so
  // a second call prepares only those still missing.
  auto prepare = [&](Statement& statement, const std::string& sql) {
    if (rc == SQLITE_OK && !statement.Ok()) {
      statement = Statement(db.get(), sql);
      if (!statement.Ok()) rc = statement.PrepareResult();
    }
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
  // Table names cannot be bound as parameters, so each level's four statements are built from its
  // table name.
  for (int level = 0; level < kSumLevelCount; ++level) {
    const std::string table = kSumLevels[level].table;
    prepare(readBucket[level], "SELECT stats FROM " + table + " WHERE start = ?1");
    prepare(writeBucket[level], "INSERT OR REPLACE INTO " + table + "(start, stats) VALUES(?1, ?2)");
    prepare(deleteBucket[level], "DELETE FROM " + table + " WHERE start = ?1");
    prepare(bucketRange[level], "SELECT start, stats FROM " + table + " WHERE start >= ?1 AND start < ?2 ORDER BY start");
  }
  return rc;
}

int StoreConnection::CheckSums() {
  if (!sums.Enabled()) return SQLITE_OK;
  // data_version changes only when another connection commits, and the total change count covers
  // this connection's own writes; Check gets both.
  const int rc = dataVersion.Step();
  if (rc != SQLITE_ROW) return rc;
  sums.Check({dataVersion.Int(0), sqlite3_total_changes64(db.get())});
  // Without the reset the run would stay on its row, and the next Step would give SQLITE_DONE
  // instead of a fresh value.
  dataVersion.Reset();
  return SQLITE_OK;
}

int StoreConnection::NameId(NameCache& cache, Statement& find, Statement& insert, const std::string& name,
                            std::int64_t& id) {
  // A batch mostly adds one source's receptions by one station: the last name is tried first.
  if (!(cache.lastId && cache.lastName == name)) {
    if (const auto found = cache.ids.find(name); found != cache.ids.end()) {
      cache.lastId = found->second;
    } else {
      int rc = find.Bind(1, name).Step();
      if (rc == SQLITE_ROW) {
        cache.lastId = find.Int(0);
        // Ends the run on its row at once instead of leaving it open until the next Bind.
        find.Reset();
      } else if (rc == SQLITE_DONE) {
        if ((rc = insert.Bind(1, name).Step()) != SQLITE_DONE) return rc;
        cache.lastId = sqlite3_last_insert_rowid(db.get());
      } else {
        return rc;
      }
      // Reached only after a find or an insert has succeeded, so a failure leaves the cache as it
      // was.
      cache.ids.emplace(name, *cache.lastId);
    }
    cache.lastName = name;
  }
  id = *cache.lastId;
  return SQLITE_OK;
}

// Ids inserted by a batch that was rolled back no longer exist in the table, so both caches start
// over.
void StoreConnection::ForgetNames() { stationIds = sourceIds = NameCache(); }

int StoreConnection::SumRecords(std::int64_t fromKey, std::int64_t toKey, BucketStats& stats) {
  recordRange.Bind(1, fromKey).Bind(2, toKey);
  int rc;
  while ((rc = recordRange.Step()) == SQLITE_ROW) stats.Add(KeyTime(recordRange.Int(0)), PayloadOfStored(recordRange.Blob(1)));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int StoreConnection::SumBuckets(int level, std::int64_t fromMs, std::int64_t toMs, BucketStats& stats) {
  Statement& range = bucketRange[level];
  range.Bind(1, fromMs).Bind(2, toMs);
  int rc;
  while ((rc = range.Step()) == SQLITE_ROW) {
    const auto bucket = DecodeBucket(range.Blob(1), range.Int(0));
    // A bucket that cannot be decoded ends the sum with SQLITE_CORRUPT, leaving the buckets before
    // it already merged into stats.
    if (!bucket) return SQLITE_CORRUPT;
    stats.Merge(*bucket);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int StoreConnection::WriteBucket(int level, std::int64_t start, const BucketStats& stats) {
  // A bucket with no record is deleted rather than stored with a count of zero.
  if (stats.count == 0) return deleteBucket[level].Bind(1, start).Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
  const std::vector<std::uint8_t> bytes = EncodeBucket(stats, start);
  const int rc = writeBucket[level].Bind(1, start).Bind(2, bytes).Step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace kvt
