#include "archive/archive_schema.h"

#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "archive/bucket_stats.h"
#include "archive/record_key.h"
#include "archive/sqlite_db.h"
#include "archive/sum_levels.h"

namespace kvt::archive_schema {
namespace {

using sqlite::Statement;

// 'ZKVT'.
constexpr std::int64_t kApplicationId = 0x5A4B5654;

// Version 1: the tables.
int CreateTables(sqlite3* db) {
  return sqlite::Execute(db, R"(
      CREATE TABLE station(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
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
      CREATE TABLE state(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;)");
}

// Every sum counted again from the records: the minutes in one sweep through
// the records, then each level from the one below, each bucket written as
// soon as it is complete.
int CountSums(sqlite3* db) {
  int rc = SQLITE_OK;
  for (const SumLevel& level : kSumLevels) {
    if (rc == SQLITE_OK) rc = sqlite::Execute(db, ("DELETE FROM " + std::string(level.table)).c_str());
  }
  using Piece = std::function<int(std::int64_t, const BucketStats&)>;
  auto sweep = [&](int level, const std::function<int(const Piece&)>& forEachPiece) {
    Statement write(db, "INSERT INTO " + std::string(kSumLevels[level].table) + "(start, stats) VALUES(?1, ?2)");
    if (!write.Ok()) return write.PrepareResult();
    std::optional<std::int64_t> start;
    BucketStats stats;
    auto flush = [&] {
      const std::vector<std::uint8_t> bytes = EncodeBucket(stats, *start);
      return write.Bind(1, *start).Bind(2, bytes).Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    };
    int result = forEachPiece([&](std::int64_t timeMs, const BucketStats& piece) {
      const std::int64_t at = FloorTo(timeMs, kSumLevels[level].widthMs);
      int written = SQLITE_OK;
      if (start && *start != at) {
        written = flush();
        stats = BucketStats();
      }
      start = at;
      stats.Merge(piece);
      return written;
    });
    if (result == SQLITE_OK && start) result = flush();
    return result;
  };
  if (rc == SQLITE_OK) {
    rc = sweep(0, [&](const Piece& add) {
      Statement records(db, "SELECT key, frame FROM record ORDER BY key");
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
  for (int level = 1; level < kSumLevelCount && rc == SQLITE_OK; ++level) {
    rc = sweep(level, [&](const Piece& add) {
      Statement below(db, "SELECT start, stats FROM " + std::string(kSumLevels[level - 1].table) + " ORDER BY start");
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
  return rc;
}

// Version 2. Version 1 kept 64 records to a millisecond: more (a log stamped
// once) spilled into the milliseconds after. Keys now hold kKeySlots; the
// records' times and order stay as they were. Records dated outside the
// years 2000 to 2099 (a log's clock gone wrong) leave the timeline, each of
// their receptions a record without time, as such frames come in now. And
// version 1 could store a minute's sums short of records (a look-up
// statement left mid-run) and the hours and days above them with it: every
// sum is counted again.
int KeepMoreRecordsPerMillisecond(sqlite3* db) {
  constexpr std::int64_t kOldSlots = 64;
  const std::string lo = std::to_string(kFirstTimeMs * kOldSlots);
  const std::string hi = std::to_string((kMaxTimeMs + 1) * kOldSlots);
  auto key = [](const std::string& column) {
    return "(" + column + " / 64) * " + std::to_string(kKeySlots) + " + " + column + " % 64";
  };
  const std::string sql =
      "INSERT OR IGNORE INTO untimed(source, offset, station, frame) SELECT source, offset, station, frame FROM record "
      "WHERE key < " + lo + " OR key >= " + hi + ";"
      "INSERT OR IGNORE INTO untimed(source, offset, station, frame) SELECT rc.source, rc.offset, rc.station, r.frame "
      "FROM reception rc JOIN record r ON r.key = rc.record WHERE rc.record < " + lo + " OR rc.record >= " + hi + ";"
      "CREATE TABLE record_v2(key INTEGER PRIMARY KEY, frame BLOB NOT NULL, station INTEGER NOT NULL,"
      "                       source INTEGER NOT NULL, offset INTEGER NOT NULL);"
      "INSERT INTO record_v2 SELECT " + key("key") + ", frame, station, source, offset FROM record "
      "WHERE key >= " + lo + " AND key < " + hi + " ORDER BY key;"
      "CREATE TABLE reception_v2(record INTEGER NOT NULL, station INTEGER NOT NULL, source INTEGER NOT NULL,"
      "                          offset INTEGER NOT NULL, PRIMARY KEY(record, station, source, offset)) WITHOUT ROWID;"
      "INSERT INTO reception_v2 SELECT " + key("record") + ", station, source, offset FROM reception "
      "WHERE record >= " + lo + " AND record < " + hi + ";"
      "DROP TABLE reception; DROP TABLE record;"
      "ALTER TABLE record_v2 RENAME TO record; ALTER TABLE reception_v2 RENAME TO reception;"
      // The mark by which version 1 told an archive whose sums it had counted again.
      "DELETE FROM state WHERE key = 'archive sums counted';";
  const int rc = sqlite::Execute(db, sql.c_str());
  return rc == SQLITE_OK ? CountSums(db) : rc;
}

// Version 3: the satellites' element sets (two-line), every one kept with
// its epoch, so a pass of any time is predicted with the set of its time.
int KeepElementSets(sqlite3* db) {
  return sqlite::Execute(db, R"(
      CREATE TABLE element_set(norad INTEGER NOT NULL, epoch_ms INTEGER NOT NULL, name TEXT NOT NULL,
                               line1 TEXT NOT NULL, line2 TEXT NOT NULL,
                               PRIMARY KEY(norad, epoch_ms)) WITHOUT ROWID;)");
}

// Step i brings the schema from version i to i + 1.
constexpr int (*kSteps[])(sqlite3*) = {CreateTables, KeepMoreRecordsPerMillisecond, KeepElementSets};
constexpr std::int64_t kCurrentVersion = std::size(kSteps);

}  // namespace

int ReadFileState(sqlite3* db, FileState& state) {
  // One snapshot: another program may be making the archive meanwhile.
  const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
  int rc = ownTransaction ? sqlite::Execute(db, "BEGIN") : SQLITE_OK;
  const std::int64_t applicationId = rc == SQLITE_OK ? sqlite::QueryInt(db, "PRAGMA application_id", 0, rc) : 0;
  const std::int64_t version = rc == SQLITE_OK ? sqlite::QueryInt(db, "PRAGMA user_version", 0, rc) : 0;
  const std::int64_t tables = rc == SQLITE_OK ? sqlite::QueryInt(db, "SELECT count(*) FROM sqlite_schema", 0, rc) : 0;
  if (ownTransaction) sqlite::Execute(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
  if (rc != SQLITE_OK) return rc;
  state.version = version;
  if (applicationId == 0 && version == 0 && tables == 0) {
    state.kind = FileState::Kind::Empty;
  } else if (applicationId != kApplicationId) {
    state.kind = FileState::Kind::Foreign;
  } else if (version > kCurrentVersion) {
    state.kind = FileState::Kind::Newer;
  } else {
    state.kind = FileState::Kind::Archive;
  }
  return SQLITE_OK;
}

bool NeedsSteps(const FileState& state) {
  return state.kind == FileState::Kind::Empty || (state.kind == FileState::Kind::Archive && state.version < kCurrentVersion);
}

int BringUpToDate(sqlite3* db, FileState& state) {
  int rc = sqlite::Execute(db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) rc = ReadFileState(db, state);
  for (std::int64_t step = state.version; rc == SQLITE_OK && NeedsSteps(state) && step < kCurrentVersion; ++step) {
    rc = kSteps[step](db);
  }
  if (rc == SQLITE_OK && NeedsSteps(state)) {
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kCurrentVersion);
    rc = sqlite::Execute(db, marks.c_str());
    if (rc == SQLITE_OK) {
      state.kind = FileState::Kind::Archive;
      state.version = kCurrentVersion;
    }
  }
  if (rc == SQLITE_OK) rc = sqlite::Execute(db, "COMMIT");
  if (rc != SQLITE_OK) sqlite::Execute(db, "ROLLBACK");
  return rc;
}

}  // namespace kvt::archive_schema
