#pragma once
// One frame heard by several stations counts once. Stations' clocks differ,
// so the same frame bytes arrive from two observers a second or two apart:
// a frame whose bytes equal those of a frame kept at most `window` earlier is
// a copy of it and is dropped. The earliest time stands. A window of 0 merges
// only copies of the very same millisecond. The import and the mission
// archive apply this one rule.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "import/export_line.h"

namespace kvt {

// Two seconds: the spread of station clocks seen in the database.
inline constexpr std::int64_t kDefaultMergeWindowMs = 2000;

class ReceptionMerge {
 public:
  explicit ReceptionMerge(std::int64_t windowMs = kDefaultMergeWindowMs) : windowMs_(windowMs) {}

  // Frames must come in order of time. True: keep `frame`; false: it is a
  // copy of one kept (and counted in Merged()).
  bool Keep(const ExportFrame& frame);

  std::uint64_t Merged() const { return merged_; }

 private:
  struct Kept {
    std::int64_t receivedMs;
    std::vector<std::uint8_t> ax25;
  };

  std::int64_t windowMs_;
  std::deque<Kept> recent_;  // frames kept within the window of the latest time, oldest first
  std::map<std::vector<std::uint8_t>, std::int64_t> recentTimes_;  // their bytes and the latest time kept
  std::uint64_t merged_ = 0;
};

}  // namespace kvt
