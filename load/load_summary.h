#pragma once
// What one load did, and the exit status it asks of a program.

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/report_writer.h"

namespace kvt {

inline constexpr std::string_view kNoKissFile = "no kiss file";

enum class LoadResult {
  Finished,       // the end of the log was reached
  NoKissFile,     // a frame passed 512 positions
  Interrupted,    // the host stopped the load (the program is ending)
  LogUnreadable,  // the log could not be opened; nothing was changed
};

struct LoadSummary {
  LoadResult result = LoadResult::Finished;
  int recordCount = 0;                  // telemetry records, slots 1..recordCount
  std::uint64_t timestampFrames = 0;
  std::uint64_t otherFrames = 0;        // frames that are neither timestamp nor telemetry
  std::uint64_t bytesSkipped = 0;       // bytes outside frames
  std::uint64_t bytesRead = 0;
  std::uint64_t abortOffset = 0;        // NoKissFile: 0-based offset where the frame passed 512 positions
  std::string reportPath;               // set when the report files were opened
  std::string csvPath;
  bool reportsWritten = false;          // both files opened and every write succeeded
  ReportRefusal reportsRefused = ReportRefusal::None;
  std::string refusedPath;
  bool ioFailed = false;                // some open, read or write failed (told to the host)
};

// 0 when the log loaded and every file operation succeeded; 1 for "no kiss
// file"; 2 when a file could not be read or written, refused report files
// included. The highest status of several loads wins. (An interrupted load
// is the caller's to judge: the command line reports the signal.)
int ExitStatusOf(const LoadSummary& summary);

}  // namespace kvt
