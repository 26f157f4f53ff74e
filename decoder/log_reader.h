#pragma once
// Reads a log one byte per read, through a large buffer.
//
// The end-of-file test becomes true only after a read has found no byte left:
// reading the last byte leaves it false. Such a failed read still yields one
// byte, kFailedReadByte. A read error of the system ends the log the same way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoder/io_failure.h"
#include "decoder/kiss.h"

namespace kvt {

class LogReader {
 public:
  LogReader();
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens the log read-only; the failure if it cannot be opened.
  std::optional<IoFailure> Open(const std::string& path);
  void Close();

  // One read.
  std::uint8_t Read() {
    if (next_ == end_ && !Refill()) {
      atEnd_ = true;
      return kFailedReadByte;
    }
    ++offset_;
    return *next_++;
  }

  // Bytes already fetched from the system and not read yet, for a caller that
  // reads a run of them at once; Take(n) counts n of them as read.
  std::span<const std::uint8_t> Pending() const { return {next_, end_}; }
  void Take(std::size_t n) {
    next_ += n;
    offset_ += n;
  }

  // The end-of-file test.
  bool AtEnd() const { return atEnd_; }

  // Reads until a FEND has been read (true) or a read has failed (false);
  // adds the bytes read before the FEND (or before the failure) to `skipped`.
  bool SkipPastFend(std::uint64_t& skipped);

  // Bytes of the log read so far.
  std::uint64_t Offset() const { return offset_; }

  // A read error of the system, if one ended the log early.
  const std::optional<IoFailure>& ReadError() const { return readError_; }

 private:
  bool Refill();

  int fd_ = -1;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t offset_ = 0;
  bool atEnd_ = false;
  std::optional<IoFailure> readError_;
};

}  // namespace kvt
