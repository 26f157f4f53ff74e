#pragma once
// The loading pass: one log, read once, into the record table and the reports.

#include <cstdint>
#include <string>

#include "decoder/decoding_state.h"
#include "decoder/load_host.h"

namespace kvt {

inline constexpr std::string_view kNoKissFile = "no kiss file";

enum class LoadResult {
  Finished,       // the end of the log was reached
  NoKissFile,     // a frame passed 512 positions
  LogUnreadable,  // the log could not be opened; nothing was changed
};

struct LoadSummary {
  LoadResult result = LoadResult::Finished;
  int recordCount = 0;
  std::uint64_t timestampFrames = 0;
  std::uint64_t otherFrames = 0;       // frames that are neither timestamp nor telemetry
  std::uint64_t bytesSkipped = 0;      // bytes outside frames
  std::uint64_t abortOffset = 0;       // NoKissFile: 0-based offset of the byte that passed 512
  std::string reportPath;              // set when the report files were created
  std::string csvPath;
  bool reportsWritten = false;         // both files created and every write succeeded
  bool reportsSameAsLog = false;       // the report path is the log itself
  bool ioFailed = false;               // some open, read or write failed (told to the host)
};

// Runs the pass over the log at `path`: sets state.LogPath, empties the record
// table, fills it, writes the reports when the host's switch is on, and tells
// the host as it goes. A host may stop the pass by throwing from one of its
// calls (the window does when the program ends during a load): the log and the
// report files are closed on the way out, with everything written so far.
LoadSummary LoadLog(DecodingState& state, const std::string& path, LoadHost& host);

}  // namespace kvt
