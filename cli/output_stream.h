#pragma once
// Standard output, through a large buffer of our own and checked: a full disk
// or a closed pipe is a failure the exit status must show.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/io_failure.h"

namespace kvt::cli {

class OutputStream {
 public:
  explicit OutputStream(int fd);

  void Write(std::string_view text);

  // Room for at most `size` bytes (up to kMaxClaim) at the end of the buffer,
  // for a writer that fills it directly; Commit(end) keeps what it wrote.
  static constexpr std::size_t kMaxClaim = 64 * 1024;
  char* Claim(std::size_t size);
  void Commit(char* end);

  // Hands the buffer to the system once it holds enough (records in a stream).
  void FlushIfLarge();
  // Hands the buffer to the system now (a line that must be seen at once).
  void Flush();
  // Flushes; the first failure since the start, if any.
  std::optional<IoFailure> Finish();

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::optional<IoFailure> failure_;
};

}  // namespace kvt::cli
