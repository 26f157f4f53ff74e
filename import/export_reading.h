#pragma once
// An export read as it comes: lines, or the API's JSON, told apart by the
// first byte that is not blank. Each frame goes to the caller in the
// export's order, every station's copy of it: the import sorts and merges
// them into a log, the mission archive keeps each station's reception.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/io_failure.h"
#include "import/export_source.h"
#include "import/frame_export.h"

namespace kvt {

// The most stations counted by name; more are said as "more than".
inline constexpr std::uint64_t kMaxStationsCounted = 10000;

// Takes one frame; false ends the reading (the caller keeps why).
using FrameKeeper = std::function<bool(ExportFrame&&)>;

struct ExportReading {
  FrameExport contents;              // what was read and what was not; frames empty, stations counted
  std::optional<IoFailure> failure;  // the export could not be read to its end
  bool keeperStopped = false;        // the keeper ended the reading
};

ExportReading ReadExport(ExportSource& source, const FrameKeeper& keep);

}  // namespace kvt
