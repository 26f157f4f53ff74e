#include "pass/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvt {
namespace {
constexpr std::size_t kChunkSize = 256 * 1024;
}

LogFile::LogFile() : buffer_(new std::uint8_t[kChunkSize]) {}

std::optional<IoFailure> LogFile::Open(const std::string& path, LogKind kind) {
  path_ = path;
  readError_.reset();
  // Opening a FIFO waits for its writer; where only regular files will do, it must not.
  const int flags = O_RDONLY | O_CLOEXEC | (kind == LogKind::RegularFile ? O_NONBLOCK : 0);
  fd_ = UniqueFd(::open(path.c_str(), flags));
  if (!fd_) return LastIoFailure(path, IoOperation::Open);
  struct stat info {};
  if (::fstat(fd_.Get(), &info) != 0) return LastIoFailure(path, IoOperation::Open);
  if (S_ISDIR(info.st_mode)) {
    fd_.Reset();
    errno = EISDIR;
    return LastIoFailure(path, IoOperation::Open);
  }
  if (kind == LogKind::RegularFile && !S_ISREG(info.st_mode)) {
    fd_.Reset();
    return IoFailure{path, 0, kNotARegularFile, IoOperation::Open};
  }
  return std::nullopt;
}

std::span<const std::uint8_t> LogFile::Read() {
  if (!fd_) return {};
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), buffer_.get(), kChunkSize);
    if (n >= 0) return {buffer_.get(), static_cast<std::size_t>(n)};
    if (errno == EINTR) continue;
    // A vanished disk: the log ends here, and the caller is told.
    readError_ = LastIoFailure(path_, IoOperation::Read);
    fd_.Reset();
    return {};
  }
}

}  // namespace kvt
