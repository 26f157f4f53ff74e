/*
 * Writes a file through an in-memory buffer. Create opens and truncates the file, Append collects
 * text and writes it once the buffer reaches kFlushThreshold, and Close, also run by the
 * destructor, writes the rest and closes. Each failure comes back as an IoFailure for the path.
 */
#include "reports/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvt {
namespace {
constexpr std::size_t kFlushThreshold = 256 * 1024;
}

OutputFile::~OutputFile() { Close(); }

std::optional<IoFailure> OutputFile::Create(const std::string& path) {
  Close();
  path_ = path;
  buffer_.clear();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return LastIoFailure(path);
  return std::nullopt;
}

std::optional<IoFailure> OutputFile::Append(std::string_view text) {
  buffer_ += text;
  return FlushIfLarge();
}

std::optional<IoFailure> OutputFile::FlushIfLarge() {
  if (buffer_.size() >= kFlushThreshold) return Flush();
  return std::nullopt;
}

std::optional<IoFailure> OutputFile::Flush() {
  std::size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Only the bytes already written are dropped, so a later Flush or Close tries the rest
      // again.
      buffer_.erase(0, written);
      return LastIoFailure(path_);
    }
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return std::nullopt;
}

std::optional<IoFailure> OutputFile::Close() {
  if (fd_ < 0) return std::nullopt;
  std::optional<IoFailure> failure = Flush();
  if (::close(fd_) != 0 && !failure) failure = LastIoFailure(path_);
  fd_ = -1;
  buffer_.clear();
  return failure;
}

}  // namespace kvt
