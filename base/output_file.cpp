#include "base/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvt {

OutputFile::~OutputFile() { Close(); }

std::optional<IoFailure> OutputFile::Create(const std::string& path) {
  Close();
  path_ = path;
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd_) return LastIoFailure(path);
  return std::nullopt;
}

void OutputFile::Adopt(UniqueFd fd, std::string path) {
  Close();
  fd_ = std::move(fd);
  path_ = std::move(path);
}

std::optional<IoFailure> OutputFile::Flush() {
  if (buffer_.empty()) return std::nullopt;
  // Where the file ended before this flush: a write that fails halfway is
  // taken back to there, so the file never ends inside the owner's text.
  const off_t before = ::lseek(fd_.Get(), 0, SEEK_CUR);
  std::size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t n = ::write(fd_.Get(), buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      IoFailure failure = LastIoFailure(path_);
      if (written > 0 && before >= 0 && ::ftruncate(fd_.Get(), before) == 0) ::lseek(fd_.Get(), before, SEEK_SET);
      return failure;
    }
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return std::nullopt;
}

std::optional<IoFailure> OutputFile::Close() {
  if (!fd_) return std::nullopt;
  std::optional<IoFailure> failure = Flush();
  if (fd_.Reset() != 0 && !failure) failure = LastIoFailure(path_);
  buffer_.clear();
  return failure;
}

}  // namespace kvt
