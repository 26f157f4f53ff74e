/*
 * Builds ArchivedRecords from record rows and keeps station names by id. Read fills the whole
 * table of names, and Of answers one id, reading again when the id is new.
 */
#include "archive/record_rows.h"

#include "archive/record_key.h"

namespace kvt {

ArchivedRecord RecordOfRow(std::int64_t key, std::span<const std::uint8_t> storedFrame) {
  ArchivedRecord record;
  record.timeMs = KeyTime(key);
  record.numberInMs = static_cast<std::uint32_t>(KeyNumberInMs(key));
  record.payload = PayloadOfStored(storedFrame);
  return record;
}

int StationNames::Read(sqlite3* db) {
  sqlite::Statement stations(db, "SELECT id, name FROM station");
  if (!stations.Ok()) return stations.PrepareResult();
  names_.clear();
  int rc;
  while ((rc = stations.Step()) == SQLITE_ROW) {
    const std::int64_t id = stations.Int(0);
    if (id < 0) continue;
    // Ids may be sparse: the vector grows to the largest id, and ids with no station keep an empty
    // name.
    if (static_cast<std::size_t>(id) >= names_.size()) names_.resize(static_cast<std::size_t>(id) + 1);
    names_[static_cast<std::size_t>(id)] = stations.Text(1);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

const std::string& StationNames::Of(sqlite3* db, std::int64_t id) {
  static const std::string unknown;
  if (id < 0) return unknown;
  const auto at = static_cast<std::size_t>(id);
  // An id past the table makes Of read every name again, catching a station added since. An id
  // still unknown gets the shared empty name.
  if (at >= names_.size()) Read(db);
  return at < names_.size() ? names_[at] : unknown;
}

}  // namespace kvt
