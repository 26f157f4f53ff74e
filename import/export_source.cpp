#include "import/export_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvt {
namespace {

// How long a silent FIFO is waited on before the stop request is asked again.
constexpr int kFifoWaitMs = 100;

}  // namespace

std::optional<IoFailure> ExportSource::Open(const std::string& path, StopRequested stopRequested, bool fifoAllowed) {
  path_ = path;
  stopRequested_ = std::move(stopRequested);
  // Without O_NONBLOCK the open of a FIFO waits for its writer, deaf to stop signals.
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_) return LastIoFailure(path);
  struct stat info {};
  if (::fstat(fd_.Get(), &info) != 0) return LastIoFailure(path);
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return LastIoFailure(path);
  }
  fifo_ = S_ISFIFO(info.st_mode);
  if (fifo_ && !fifoAllowed) return IoFailure{path, 0, std::string(kNotAFile)};
  if (!S_ISREG(info.st_mode) && !fifo_) return IoFailure{path, 0, std::string(fifoAllowed ? kNotAFileOrFifo : kNotAFile)};
  return std::nullopt;
}

std::span<const std::uint8_t> ExportSource::Read() {
  for (;;) {
    if (stopRequested_ && stopRequested_()) {
      stopped_ = true;
      return {};
    }
    if (fifo_) {
      // A FIFO that never had a writer gives neither data nor an end: wait in steps.
      pollfd ready{fd_.Get(), POLLIN, 0};
      const int n = ::poll(&ready, 1, kFifoWaitMs);
      if (n < 0 && errno != EINTR) {
        failure_ = LastIoFailure(path_);
        return {};
      }
      if (n <= 0) continue;
    }
    const ssize_t n = ::read(fd_.Get(), buffer_.data(), buffer_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      failure_ = LastIoFailure(path_);
      return {};
    }
    return {buffer_.data(), static_cast<std::size_t>(n)};
  }
}

}  // namespace kvt
