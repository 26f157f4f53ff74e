#pragma once
// The archive file's schema and how an archive of an earlier version is
// brought up to date: one step per version, each step a function of its
// own, all steps of one open in one transaction. PRAGMA user_version holds
// the number of steps taken; PRAGMA application_id marks the file as ours.
//
// The tables (record keys as record_key.h says):
//   station(id, name), source(id, text)   names, each stored once
//   record(key, frame, station, source, offset)
//                     a record and its first reception: who heard it, from
//                     which source (a log's content, a live run, an export,
//                     a database), where in that source
//   reception(record, station, source, offset)
//                     the record's other receptions
//   untimed(source, offset, station, frame)
//                     frames without a time on the timeline, one per reception
//   bucket_minute, bucket_hour, bucket_day (start, stats)
//                     the records' sums per minute, hour and day
//   state(key, value) what the programs that feed or read the archive keep

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace kvt::archive_schema {

// What a file holds, read before anything is written to it.
struct FileState {
  enum class Kind { Empty, Archive, Foreign, Newer } kind = Kind::Empty;
  std::int64_t version = 0;
};

// An SQLite code; `state` is set when it is SQLITE_OK.
int ReadFileState(sqlite3* db, FileState& state);

bool NeedsSteps(const FileState& state);

// Takes every step from the file's version to the current one in one
// transaction, and marks the file as an archive of this version. The file's
// state is read again inside the transaction, since another program may
// have made the archive meanwhile: `state` is that state. A step that fails
// leaves the file as it was.
int BringUpToDate(sqlite3* db, FileState& state);

}  // namespace kvt::archive_schema
