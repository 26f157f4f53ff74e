#pragma once
// A log opened for reading, read in large chunks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <memory>

#include "base/io_failure.h"
#include "base/unique_fd.h"

namespace kvt {

// What a log may be. Opening one never waits (a FIFO's open would wait for its writer).
enum class LogKind {
  FileOrFifo,    // the command line: a FIFO is read as its writer writes; a device may never end
  RegularFile,   // the window: a pipe or device may never end
  ArchivedFile,  // into the archive, which reads a log again: a regular file only
};

class LogFile {
 public:
  LogFile();

  // Opens the log read-only; the failure if it cannot be opened or is not of the kind asked for.
  std::optional<IoFailure> Open(const std::string& path, LogKind kind);

  // The next bytes of the log; empty at its end (Ended()), and empty after a
  // short wait while a FIFO's writer is silent, so that the caller can
  // hear a stop request meanwhile. A read error of the system ends the log
  // too, and is kept in ReadError().
  std::span<const std::uint8_t> Read();
  bool Ended() const { return ended_; }
  const std::optional<IoFailure>& ReadError() const { return readError_; }

 private:
  UniqueFd fd_;
  std::string path_;
  bool fifo_ = false;
  bool ended_ = false;
  std::unique_ptr<std::uint8_t[]> buffer_;  // kChunkSize bytes
  std::optional<IoFailure> readError_;
};

// The text a log that is no regular file gets, where the window refuses it.
inline constexpr char kNotARegularFile[] = "not a regular file: only files can be loaded, no folders, devices or pipes";

}  // namespace kvt
