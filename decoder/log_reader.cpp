/*
 * Serves a log file through one 256 KiB buffer. Open resets the position, the end flag and any
 * read error. Refill fetches the next chunk from the system, and Read, Take and SkipPastFend
 * consume it while advancing offset_.
 */
#include "decoder/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvt {
namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

LogReader::LogReader() : buffer_(kBufferSize) {}

LogReader::~LogReader() { Close(); }

std::optional<IoFailure> LogReader::Open(const std::string& path) {
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return LastIoFailure(path);
  struct stat info {};
  // Opening a directory read-only can succeed, so it is refused here with EISDIR and the caller
  // gets a failure just as from open.
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    Close();
    errno = EISDIR;
    return LastIoFailure(path);
  }
  next_ = end_ = buffer_.data();
  offset_ = 0;
  atEnd_ = false;
  readError_.reset();
  return std::nullopt;
}

void LogReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LogReader::Refill() {
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      next_ = buffer_.data();
      end_ = next_ + n;
      return true;
    }
    // An interrupted read is retried, while n == 0 is the end of the file and records no error.
    if (n < 0 && errno == EINTR) continue;
    // A folder, a vanished disk: the log ends here, and the caller is told.
    if (n < 0) readError_ = LastIoFailure(path_);
    return false;
  }
}

bool LogReader::SkipPastFend(std::uint64_t& skipped) {
  for (;;) {
    // atEnd_ is set only when a refill finds nothing, never when the last byte is consumed.
    if (next_ == end_ && !Refill()) {
      atEnd_ = true;
      return false;
    }
    const auto* fend = static_cast<const std::uint8_t*>(
        std::memchr(next_, kFend, static_cast<std::size_t>(end_ - next_)));
    if (fend == nullptr) {
      const auto n = static_cast<std::uint64_t>(end_ - next_);
      skipped += n;
      offset_ += n;
      next_ = end_;
      continue;
    }
    const auto n = static_cast<std::uint64_t>(fend - next_);
    skipped += n;
    // The FEND itself counts as read, so Offset stands just past it.
    offset_ += n + 1;
    next_ = fend + 1;
    return true;
  }
}

}  // namespace kvt
