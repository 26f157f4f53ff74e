#pragma once
// Rows of the record table as the archive gives them back (ArchivedRecord):
// the time and number from the key, the payload from the stored frame, the
// stations by name. The store's record reading and the record listing both
// read rows this way.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sqlite_db.h"

namespace kvt {

// A record of the key and stored frame of a row, without stations yet.
ArchivedRecord RecordOfRow(std::int64_t key, std::span<const std::uint8_t> storedFrame);

// The archive's station names by id, read once, and again when a row names
// a station added since.
class StationNames {
 public:
  // An SQLite code.
  int Read(sqlite3* db);
  // The name of station `id`; empty for one the archive does not know.
  const std::string& Of(sqlite3* db, std::int64_t id);
  // By id; ids without a station have an empty name.
  const std::vector<std::string>& All() const { return names_; }

 private:
  std::vector<std::string> names_;
};

}  // namespace kvt
