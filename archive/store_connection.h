#pragma once
// One connection to an archive file and what the parts of the store share
// on it: the path, the statements prepared once, the ids of station and
// source names, the messages for SQLite's failures, and the sums a reader
// keeps in memory. Opening it checks what the file is and brings an
// archive of an earlier version up to date (archive_schema.h).
//
// Used by the store (archive_store.cpp), its batches (archive_batch.cpp),
// its sums reader (sums_reader.cpp) and the record listing: nothing outside
// archive/ sees it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"
#include "archive/sqlite_db.h"
#include "archive/sum_levels.h"
#include "archive/sums_in_memory.h"

namespace kvt {

static_assert(kSumLevelCount == SumsInMemory::kLevelCount);

struct StoreConnection {
  // Opened read-only or for writing (made, with its folder, when missing);
  // null and a message naming the path when it cannot be. A file refused is
  // left exactly as it was.
  static std::unique_ptr<StoreConnection> Open(const std::string& path, OpenMode mode, std::string& error);

  std::string path;
  sqlite::DbHandle db;
  bool readOnly = false;
  bool batchOpen = false;

  // Ids of names already looked up or stored; cleared when a batch is rolled back.
  struct NameCache {
    std::unordered_map<std::string, std::int64_t> ids;
    std::string lastName;
    std::optional<std::int64_t> lastId;
  };
  NameCache stationIds;
  NameCache sourceIds;

  // Statements prepared once, by PrepareAll.
  sqlite::Statement insertRecord, moveRecord, moveReceptions, insertReception, findUntimed, insertUntimed;
  sqlite::Statement findStation, insertStation, findSource, insertSource, setState;
  std::array<sqlite::Statement, kSumLevelCount> readBucket, writeBucket, deleteBucket, bucketRange;
  sqlite::Statement recordRange, receptionRange, dataVersion;

  // The sums of a reader that asked to keep them.
  SumsInMemory sums;

  // A message for a failed SQLite call in the user's terms: with the path,
  // and without it.
  std::string Failure(int code) const;
  std::string Reason(int code) const;

  int PrepareAll();
  // Drops the sums kept in memory if the archive changed since they were read.
  int CheckSums();
  // The id of a station or source name, stored when new.
  int NameId(NameCache& cache, sqlite::Statement& find, sqlite::Statement& insert, const std::string& name,
             std::int64_t& id);
  void ForgetNames();

  // Records of [fromKey, toKey) added up; buckets of `level` in [fromMs, toMs) added up.
  int SumRecords(std::int64_t fromKey, std::int64_t toKey, BucketStats& stats);
  int SumBuckets(int level, std::int64_t fromMs, std::int64_t toMs, BucketStats& stats);
  // Writes a bucket's sums, or removes it when it holds no record.
  int WriteBucket(int level, std::int64_t start, const BucketStats& stats);
};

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

}  // namespace kvt
