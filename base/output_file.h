#pragma once
// A file written through a buffer of our own; closed when it goes out of scope.
//
// Appends only fill the buffer: the owner decides when the buffer goes to the
// system (Flush), so every write can end where the owner's text is whole.

#include <optional>
#include <string>
#include <string_view>

#include "base/io_failure.h"
#include "base/text_chunk.h"
#include "base/unique_fd.h"

namespace kvt {

// Writes all of `bytes` to `fd`. A write that fails halfway is taken back to
// where the file ended before, so the file never ends inside `bytes`.
std::optional<IoFailure> WriteWhole(int fd, const std::string& path, std::string_view bytes);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or empties it if it exists.
  std::optional<IoFailure> Create(const std::string& path);

  void Append(std::string_view text) { buffer_.Append(text); }

  // Hands everything buffered to the system.
  std::optional<IoFailure> Flush();
  // Flushes and closes; the first failure of the two.
  std::optional<IoFailure> Close();

 private:
  UniqueFd fd_;
  std::string path_;
  TextChunk buffer_;
};

}  // namespace kvt
