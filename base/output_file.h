#pragma once
// A file written through a buffer of our own; closed when it goes out of scope.
//
// Appends only fill the buffer: the owner decides when the buffer goes to the
// system (Flush), so every write can end where the owner's text is whole.

#include <optional>
#include <string>
#include <string_view>

#include "base/io_failure.h"
#include "base/unique_fd.h"

namespace kvt {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or empties it if it exists.
  std::optional<IoFailure> Create(const std::string& path);
  // Writes to a file the caller has opened.
  void Adopt(UniqueFd fd, std::string path);

  void Append(std::string_view text) { buffer_ += text; }
  // Lets `write` append its text straight to the buffer.
  template <typename Write>
  void AppendWith(Write&& write) {
    write(buffer_);
  }
  std::size_t Buffered() const { return buffer_.size(); }

  // Hands everything buffered to the system.
  std::optional<IoFailure> Flush();
  // Flushes and closes; the first failure of the two.
  std::optional<IoFailure> Close();

 private:
  UniqueFd fd_;
  std::string path_;
  std::string buffer_;
};

}  // namespace kvt
