/*
 * Opens an archive file and answers read questions about it: state values, kept element sets,
 * records with the stations that heard them, totals, and the stations in a time span. Each call
 * works through the StoreConnection the store owns. Failures come back as messages from the
 * connection's Failure, and an empty string means success. Record and total reads run inside a
 * ReadTransaction. The span, minute and count queries are handed on to free functions of the same
 * names that take the connection.
 */
#include "archive/archive_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "archive/record_key.h"
#include "archive/record_rows.h"
#include "archive/store_connection.h"
#include "archive/sums_reader.h"
#include "base/user_folders.h"

namespace kvt {
namespace {

// A missing file, such as an absent WAL file, counts as zero bytes.
std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

// Empty when no program data folder is known, so callers can tell there is no default.
std::string DefaultArchivePath() {
  const std::string folder = ProgramDataFolder();
  return folder.empty() ? folder : folder + "/archive.sqlite";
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

// Empty names are skipped, and each name is kept once, in the order first met.
void ArchivedRecord::AddStation(std::string_view name) {
  if (!name.empty() && std::ranges::find(stations, name) == stations.end()) stations.emplace_back(name);
}

ArchiveStore::ArchiveStore(std::unique_ptr<StoreConnection> connection) : connection_(std::move(connection)) {}
ArchiveStore::~ArchiveStore() = default;

const std::string& ArchiveStore::Path() const { return connection_->path; }

// On failure store stays null and error holds the message from StoreConnection::Open.
OpenedArchive ArchiveStore::Open(const std::string& path, OpenMode mode) {
  OpenedArchive opened;
  if (std::unique_ptr<StoreConnection> connection = StoreConnection::Open(path, mode, opened.error)) {
    opened.store.reset(new ArchiveStore(std::move(connection)));
  }
  return opened;
}

// A missing key and a failed query both give nullopt; only a failure sets error, and only when
// error is given.
std::optional<std::string> ArchiveStore::State(std::string_view key, std::string* error) {
  sqlite::Statement query(connection_->db.get(), "SELECT value FROM state WHERE key = ?1");
  int rc = query.Ok() ? query.Bind(1, key).Step() : query.PrepareResult();
  if (rc == SQLITE_ROW) return std::string(query.Text(0));
  if (rc != SQLITE_DONE && error) *error = connection_->Failure(rc);
  return std::nullopt;
}

std::string ArchiveStore::ElementSets(std::optional<long> norad, std::vector<StoredElementSet>& sets) {
  sets.clear();
  sqlite::Statement query(connection_->db.get(),
                          "SELECT norad, epoch_ms, name, line1, line2 FROM element_set "
                          "WHERE ?1 IS NULL OR norad = ?1 ORDER BY norad, epoch_ms");
  if (!query.Ok()) return connection_->Failure(query.PrepareResult());
  // A null ?1 makes the WHERE true for every row, so all sets are listed.
  if (norad) query.Bind(1, static_cast<std::int64_t>(*norad));
  else query.BindNull(1);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    sets.push_back({static_cast<long>(query.Int(0)), query.Int(1), std::string(query.Text(2)),
                    std::string(query.Text(3)), std::string(query.Text(4))});
  }
  return rc == SQLITE_DONE ? std::string() : connection_->Failure(rc);
}

// Visits the timed records in range in key order, each with its stations, then, if withoutTime is
// set, every untimed record whatever the range. If visit returns false, the walk stops with no
// error.
std::string ArchiveStore::ForEachRecord(const TimeRange& range, bool withoutTime,
                                        const std::function<bool(const ArchivedRecord&)>& visit) {
  StoreConnection& s = *connection_;
  sqlite3* db = s.db.get();
  ReadTransaction read(db);
  StationNames names;
  if (const int rc = names.Read(db); rc != SQLITE_OK) return s.Failure(rc);

  // Records and their receptions, both in key order, read side by side.
  const auto [fromKey, toKey] = KeyRange(range);
  sqlite::Statement records(db, "SELECT key, frame, station FROM record WHERE key >= ?1 AND key < ?2 ORDER BY key");
  sqlite::Statement receptions(
      db, "SELECT record, station FROM reception WHERE record >= ?1 AND record < ?2 ORDER BY record, station");
  if (!records.Ok()) return s.Failure(records.PrepareResult());
  if (!receptions.Ok()) return s.Failure(receptions.PrepareResult());
  records.Bind(1, fromKey).Bind(2, toKey);
  receptions.Bind(1, fromKey).Bind(2, toKey);

  int rc;
  // Both statements walk keys upward, so one pass over the receptions serves all records.
  int receptionRc = receptions.Step();
  while ((rc = records.Step()) == SQLITE_ROW) {
    const std::int64_t key = records.Int(0);
    ArchivedRecord record = RecordOfRow(key, records.Blob(1));
    record.AddStation(names.Of(db, records.Int(2)));
    // Receptions keyed below the current record match no record row and are passed over. Those
    // equal to it add their stations, and the loop stops at the first later key.
    while (receptionRc == SQLITE_ROW && receptions.Int(0) <= key) {
      if (receptions.Int(0) == key) record.AddStation(names.Of(db, receptions.Int(1)));
      receptionRc = receptions.Step();
    }
    // A reception read error is reported before the record is visited.
    if (receptionRc != SQLITE_ROW && receptionRc != SQLITE_DONE) return s.Failure(receptionRc);
    if (!visit(record)) return {};
  }
  if (rc != SQLITE_DONE) return s.Failure(rc);

  if (withoutTime) {
    sqlite::Statement untimed(db, "SELECT frame, station FROM untimed ORDER BY source, offset, station");
    if (!untimed.Ok()) return s.Failure(untimed.PrepareResult());
    while ((rc = untimed.Step()) == SQLITE_ROW) {
      ArchivedRecord record;
      record.payload = PayloadOfStored(untimed.Blob(0));
      record.AddStation(names.Of(db, untimed.Int(1)));
      if (!visit(record)) return {};
    }
    if (rc != SQLITE_DONE) return s.Failure(rc);
  }
  return {};
}

std::string ArchiveStore::Stats(ArchiveStats& stats) {
  StoreConnection& s = *connection_;
  sqlite3* db = s.db.get();
  ReadTransaction read(db);
  stats = ArchiveStats();
  int rc = SQLITE_OK;
  // After the first error each count returns 0 without querying, so one check at the end serves
  // them all.
  auto count = [&](const char* sql) -> std::uint64_t {
    if (rc != SQLITE_OK) return 0;
    return static_cast<std::uint64_t>(sqlite::QueryInt(db, sql, 0, rc));
  };
  const std::uint64_t timed = count("SELECT count(*) FROM record");
  stats.recordsWithoutTime = count("SELECT count(*) FROM untimed");
  // Each untimed row is both one record and one reception. For a timed record kept with station A,
  // reception rows from A by another source and from B by two sources add one distinct station, B,
  // which makes two receptions.
  stats.records = timed + stats.recordsWithoutTime;
  // A record's receptions are its stations: one station's copies from two sources are one.
  stats.receptions = timed + stats.recordsWithoutTime +
                     count("SELECT count(*) FROM (SELECT DISTINCT rc.record, rc.station FROM reception rc "
                           "JOIN record r ON r.key = rc.record WHERE rc.station <> r.station)");
  stats.stations = count("SELECT count(*) FROM station");
  if (rc != SQLITE_OK) return s.Failure(rc);
  // The first and last times are read only when a timed record exists.
  if (timed > 0) {
    stats.firstMs = KeyTime(sqlite::QueryInt(db, "SELECT min(key) FROM record", 0, rc));
    if (rc == SQLITE_OK) stats.lastMs = KeyTime(sqlite::QueryInt(db, "SELECT max(key) FROM record", 0, rc));
    if (rc != SQLITE_OK) return s.Failure(rc);
  }
  // Passes from the minutes' first and last times: every gap of 15 minutes
  // or more lies between two minutes.
  sqlite::Statement minutes(db, "SELECT start, stats FROM bucket_minute ORDER BY start");
  if (!minutes.Ok()) return s.Failure(minutes.PrepareResult());
  std::optional<std::int64_t> lastMs;
  while ((rc = minutes.Step()) == SQLITE_ROW) {
    const auto bucket = DecodeBucket(minutes.Blob(1), minutes.Int(0));
    if (!bucket) return s.Failure(SQLITE_CORRUPT);
    // The first minute always opens a pass. A later minute opens a new pass when its first time
    // lies kPassGapMs or more after the previous minute's last.
    if (!lastMs || bucket->firstMs - *lastMs >= kPassGapMs) ++stats.passes;
    lastMs = bucket->lastMs;
  }
  if (rc != SQLITE_DONE) return s.Failure(rc);
  // The WAL file is added because committed data may still sit there; a missing one adds nothing.
  stats.fileBytes = FileSize(s.path) + FileSize(s.path + "-wal");
  return {};
}

std::string ArchiveStore::StationsIn(const TimeRange& range, std::vector<std::string>& stations) {
  StoreConnection& s = *connection_;
  stations.clear();
  // Only timed records and their receptions in range are searched, and UNION drops duplicate ids.
  const auto [fromKey, toKey] = KeyRange(range);
  // A reception without a station (an export line that names no observer) names none.
  sqlite::Statement query(s.db.get(),
                          "SELECT name FROM station WHERE name <> '' AND id IN (SELECT station FROM record WHERE "
                          "key >= ?1 AND key < ?2 UNION SELECT station FROM reception WHERE record >= ?1 AND "
                          "record < ?2) ORDER BY name");
  if (!query.Ok()) return s.Failure(query.PrepareResult());
  query.Bind(1, fromKey).Bind(2, toKey);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) stations.emplace_back(query.Text(0));
  return rc == SQLITE_DONE ? std::string() : s.Failure(rc);
}

void ArchiveStore::KeepSumsInMemory(bool keep) { connection_->sums.Enable(keep); }

std::string ArchiveStore::ForEachSpan(const TimeRange& range, int spans,
                                      const std::function<bool(const BucketStats&)>& visit) {
  // The sums are read by the free function of the same name through this connection.
  return kvt::ForEachSpan(*connection_, range, spans, visit);
}

std::string ArchiveStore::CountRecords(const TimeRange& range, std::uint64_t& count) {
  return kvt::CountRecords(*connection_, range, count);
}

std::string ArchiveStore::ForEachMinute(const TimeRange& range, const std::function<bool(const BucketStats&)>& visit) {
  return kvt::ForEachMinute(*connection_, range, visit);
}

std::string ArchiveStore::DataVersion(std::int64_t& version) {
  int rc = SQLITE_OK;
  version = sqlite::QueryInt(connection_->db.get(), "PRAGMA data_version", 0, rc);
  return rc == SQLITE_OK ? std::string() : connection_->Failure(rc);
}

}  // namespace kvt
