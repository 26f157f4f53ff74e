#pragma once
// A whole log file added to the archive in one transaction: the loading
// pass without reports, each record a reception of one station with the
// log as its source. A stop rolls the batch back: nothing half-written.

#include <functional>
#include <string>

#include "archive/archive_store.h"
#include "load/load_log.h"

namespace kvt {

struct LogArchiving {
  LoadResult result = LoadResult::Finished;  // LogUnreadable: nothing was added
  AddCounts counts;                          // what the committed batch added
  std::string failure;                       // the archive's own failure; nothing was added
  std::string readFailure;                   // why the log could not be read ("path: reason"), if told
  bool stopped = false;                      // `stop` said so: nothing was added
};

// `stop` is asked as the log is read (now and then, not after every record).
LogArchiving ArchiveLog(ArchiveStore& store, const std::string& station, const std::string& path,
                        const std::function<bool()>& stop);

}  // namespace kvt
