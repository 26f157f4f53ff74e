#pragma once
// The bytes of an export, read piece by piece from a regular file or a FIFO
// (a pipe a program writes the export into). Devices, sockets and folders
// are refused: /dev/zero would never end. A FIFO is waited on in short
// steps, so that a stop request is heard within a fraction of a second even
// while its writer is silent.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/io_failure.h"
#include "base/unique_fd.h"

namespace kvt {

// The text of the failure for a file that is neither a regular file nor a FIFO.
inline constexpr std::string_view kNotAFileOrFifo = "not a regular file or a FIFO";
inline constexpr std::string_view kNotAFile = "not a regular file";

class ExportSource {
 public:
  // Asked between pieces and while a FIFO is silent: true ends the reading.
  using StopRequested = std::function<bool()>;

  // Opens `path`; the failure when it cannot be read (errorNumber 0 for a
  // file that is neither a regular file nor a FIFO, or a FIFO where
  // `fifoAllowed` is false).
  std::optional<IoFailure> Open(const std::string& path, StopRequested stopRequested, bool fifoAllowed = true);

  // The next piece; empty at the end, when stopped or on a failure.
  std::span<const std::uint8_t> Read();

  bool Stopped() const { return stopped_; }
  const std::optional<IoFailure>& Failure() const { return failure_; }

 private:
  std::string path_;
  UniqueFd fd_;
  bool fifo_ = false;
  bool stopped_ = false;
  std::optional<IoFailure> failure_;
  StopRequested stopRequested_;
  std::array<std::uint8_t, 64 * 1024> buffer_;
};

}  // namespace kvt
