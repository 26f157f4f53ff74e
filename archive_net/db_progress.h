#pragma once
// How far a sync of one database and satellite got, as the archive keeps it
// (a state text per key, see ArchiveStore::State):
//
//   "db sync BASE N"         the newest frame of the last complete sync, in
//                            milliseconds ("1709968143250"), as ever
//   "db sync BASE N resume"  while a sync is under way, with each page:
//                            "start=S end=E newest=T" (milliseconds, "-" for
//                            none): what the interrupted sync asked for, the
//                            oldest frame it fetched and its newest one;
//                            empty once it is complete
//
// The database gives pages newest first, so an interrupted sync goes on
// with the same start and "end" at the oldest frame fetched (included: the
// frames of that millisecond fetched again change nothing).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

struct SyncProgress {
  std::optional<std::int64_t> startMs;   // the "start" asked for
  std::optional<std::int64_t> endMs;     // the oldest frame fetched: where to go on
  std::optional<std::int64_t> newestMs;  // the newest frame fetched that may be a starting point
  friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
};

std::string ResumeStateKey(const std::string& syncStateKey);

std::string ProgressText(const SyncProgress& progress);
// Nothing for an empty or damaged text, and for one without an "end".
std::optional<SyncProgress> ParseProgress(std::string_view text);

}  // namespace kvt
