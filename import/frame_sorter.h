#pragma once
// Frames put in order of time in bounded memory: they are gathered up to a
// budget of bytes, then each such run is sorted and written to a temporary
// file beside the log; at the end the runs are merged, reading a piece of
// each at a time. Equal times keep the order the frames came in. An export
// that fits the budget never touches the disk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/io_failure.h"
#include "import/export_line.h"
#include "import/temporary_file.h"

namespace kvt {

// The memory a run may take, frames and their bookkeeping counted.
inline constexpr std::size_t kDefaultRunBytes = 16 * 1024 * 1024;

class FrameSorter {
 public:
  // Runs go to a temporary file named after `logPath` (temporary_file.h).
  FrameSorter(std::string logPath, std::size_t runBytes = kDefaultRunBytes);
  ~FrameSorter();
  FrameSorter(const FrameSorter&) = delete;
  FrameSorter& operator=(const FrameSorter&) = delete;

  // Only the time and the bytes are kept. A failure names the log.
  std::optional<IoFailure> Add(ExportFrame&& frame);
  std::uint64_t Count() const { return count_; }

  // Hands each frame to `take` in order of time; `take` returns false to
  // stop there.
  std::optional<IoFailure> Drain(const std::function<bool(const ExportFrame&)>& take);

 private:
  struct Entry {
    std::int64_t receivedMs;
    std::uint64_t order;  // among equal times
    std::vector<std::uint8_t> ax25;
  };
  struct Run {
    std::uint64_t offset;
    std::uint64_t size;
  };
  class RunReader;

  std::optional<IoFailure> WriteRun();
  void SortRun();

  std::string logPath_;
  std::size_t runBytes_;
  std::vector<Entry> entries_;
  std::size_t entryBytes_ = 0;
  std::uint64_t count_ = 0;
  std::unique_ptr<TemporaryFile> runFile_;  // once a run is written
  std::uint64_t runFileSize_ = 0;
  std::vector<Run> runs_;
};

}  // namespace kvt
