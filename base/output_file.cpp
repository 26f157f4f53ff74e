/*
 * Writes buffered text to file descriptors. WriteWhole loops over write() until every byte is out.
 * OutputFile keeps the descriptor, its path for failure messages and a TextChunk that Flush hands
 * to WriteWhole. Close flushes and then closes, and the destructor calls Close, so buffered text
 * is written without an explicit call.
 */
#include "base/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvt {

std::optional<IoFailure> WriteWhole(int fd, const std::string& path, std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  // The offset before writing, so a partial write can be cut back; on a descriptor that cannot
  // seek this is -1 and nothing is taken back.
  const off_t before = ::lseek(fd, 0, SEEK_CUR);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A write interrupted by a signal before writing anything is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      IoFailure failure = LastIoFailure(path, IoOperation::Write);
      // errno is captured first because ftruncate and lseek may change it.
      if (written > 0 && before >= 0 && ::ftruncate(fd, before) == 0) ::lseek(fd, before, SEEK_SET);
      return failure;
    }
    written += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

OutputFile::~OutputFile() { Close(); }

std::optional<IoFailure> OutputFile::Create(const std::string& path) {
  Close();
  path_ = path;
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd_) return LastIoFailure(path, IoOperation::Create);
  return std::nullopt;
}

std::optional<IoFailure> OutputFile::Flush() {
  std::optional<IoFailure> failure = WriteWhole(fd_.Get(), path_, buffer_.Text());
  // On failure the buffer is kept, so a later Flush or Close tries the same text again.
  if (!failure) buffer_.Clear();
  return failure;
}

std::optional<IoFailure> OutputFile::Close() {
  if (!fd_) return std::nullopt;
  std::optional<IoFailure> failure = Flush();
  // A failure of close() is reported only when the flush did not already fail.
  if (fd_.Reset() != 0 && !failure) failure = LastIoFailure(path_, IoOperation::Write);
  buffer_.Clear();
  return failure;
}

}  // namespace kvt
