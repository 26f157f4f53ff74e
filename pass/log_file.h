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

// What a log may be.
enum class LogKind {
  AnyReadable,  // also a pipe or a device, read until it ends (the command line)
  RegularFile,  // only a regular file: a pipe or device may never end (the window)
};

class LogFile {
 public:
  LogFile();

  // Opens the log read-only; the failure if it cannot be opened or is not of the kind asked for.
  std::optional<IoFailure> Open(const std::string& path, LogKind kind);

  // The next bytes of the log; empty at its end. A read error of the system
  // ends the log too, and is kept in ReadError().
  std::span<const std::uint8_t> Read();
  const std::optional<IoFailure>& ReadError() const { return readError_; }

 private:
  UniqueFd fd_;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // kChunkSize bytes
  std::optional<IoFailure> readError_;
};

// The text a log that is no regular file gets, where the window refuses it.
inline constexpr char kNotARegularFile[] = "not a regular file: only files can be loaded, no folders, devices or pipes";

}  // namespace kvt
