#pragma once
// An import: a frame export (lines, or the API's JSON) becomes a new log, the
// frames as our station would have recorded them, ordered by time and each
// frame once. Memory stays bounded however long the export is (the frames
// are sorted in runs on disk, frame_sorter.h). The log is written into a
// temporary file beside it, which takes the log's name only once complete
// and on disk: no half-written file ever carries the name, and nothing at
// the name is ever replaced or followed, a symbolic link included.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/io_failure.h"
#include "import/export_reading.h"
#include "import/frame_export.h"
#include "import/frame_sorter.h"

namespace kvt {

// For each frame in turn, its timestamp frame and its data frame
// (AppendReceivedFrame): the bytes of our own logs.
std::vector<std::uint8_t> ImportedLogBytes(std::span<const ExportFrame> frames);

// Writes `bytes` as a new file at `path`, as the import writes its log:
// through a temporary file, never replacing or following anything at
// `path` (then the failure is EEXIST). The failure names `path`.
std::optional<IoFailure> WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes);

struct ImportSettings {
  std::int64_t mergeWindowMs = kDefaultMergeWindowMs;
  std::function<bool()> stopRequested;  // asked as the import goes; true ends it
  bool fifoAllowed = true;              // false: only a regular file is read (a program that cannot be stopped)
  std::size_t runBytes = kDefaultRunBytes;
};

struct ImportOutcome {
  enum class Result {
    Written,           // the log was written
    LogExists,         // something has the log's name: nothing done
    ExportUnreadable,  // `failure` says why; nothing written
    NoFrame,           // no line or item holds a frame; nothing written
    LogUnwritable,     // `failure` says why; nothing left behind
    Stopped,           // stopRequested said so; nothing left behind
  };
  Result result = Result::Written;
  FrameExport contents;  // its counts (frames not kept) once the export was read
  bool exportRead = false;
  std::uint64_t framesWritten = 0;
  std::optional<IoFailure> failure;
};

// Imports the export at `exportPath` into a new log at `logPath`. Stale
// temporary files of `logPath` (temporary_file.h) are removed first.
ImportOutcome ImportFrameExport(const std::string& exportPath, const std::string& logPath,
                                const ImportSettings& settings = {});

}  // namespace kvt
