#pragma once
// A file written through a buffer of our own; closed when it goes out of scope.

#include <optional>
#include <string>
#include <string_view>

#include "decoder/io_failure.h"

namespace kvt {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or empties it if it exists.
  std::optional<IoFailure> Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  // Buffers the text; writes when the buffer is large.
  std::optional<IoFailure> Append(std::string_view text);
  // Lets `write` append its text straight to the buffer; writes when the buffer is large.
  template <typename Write>
  std::optional<IoFailure> AppendWith(Write&& write) {
    write(buffer_);
    return FlushIfLarge();
  }
  // Hands everything buffered to the system.
  std::optional<IoFailure> Flush();
  // Flushes and closes; the first failure of the two.
  std::optional<IoFailure> Close();

 private:
  std::optional<IoFailure> FlushIfLarge();

  int fd_ = -1;
  std::string path_;
  std::string buffer_;
};

}  // namespace kvt
