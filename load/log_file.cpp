#include "load/log_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kvt {
namespace {

constexpr std::size_t kChunkSize = 256 * 1024;
// How long a silent FIFO is waited on before the caller gets its turn again.
constexpr int kFifoWaitMs = 100;

// What each kind of log takes besides a regular file, and how it refuses the rest.
struct KindRule {
  LogKind kind;
  bool fifoTaken;
  const char* refusal;
};

constexpr KindRule kKindRules[] = {
    {LogKind::FileOrFifo, true, "not a regular file or a FIFO"},
    {LogKind::RegularFile, false, kNotARegularFile},
    {LogKind::ArchivedFile, false, "not a regular file: only a file goes into the archive"},
};

const KindRule& RuleOf(LogKind kind) {
  return *std::find_if(std::begin(kKindRules), std::end(kKindRules),
                       [kind](const KindRule& rule) { return rule.kind == kind; });
}

}  // namespace

LogFile::LogFile() : buffer_(new std::uint8_t[kChunkSize]) {}

std::optional<IoFailure> LogFile::Open(const std::string& path, LogKind kind) {
  path_ = path;
  readError_.reset();
  ended_ = false;
  // Without O_NONBLOCK the open of a FIFO waits for its writer, deaf to stop signals.
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd_) return LastIoFailure(path, IoOperation::Open);
  struct stat info {};
  if (::fstat(fd_.Get(), &info) != 0) return LastIoFailure(path, IoOperation::Open);
  if (S_ISDIR(info.st_mode)) {
    fd_.Reset();
    errno = EISDIR;
    return LastIoFailure(path, IoOperation::Open);
  }
  const KindRule& rule = RuleOf(kind);
  fifo_ = S_ISFIFO(info.st_mode);
  if (!S_ISREG(info.st_mode) && !(fifo_ && rule.fifoTaken)) {
    fd_.Reset();
    return IoFailure{path, 0, rule.refusal, IoOperation::Open};
  }
  return std::nullopt;
}

std::span<const std::uint8_t> LogFile::Read() {
  if (!fd_) {
    ended_ = true;
    return {};
  }
  for (;;) {
    if (fifo_) {
      // Before its writer comes, a FIFO gives neither bytes nor an end: the caller gets its turn.
      pollfd ready{fd_.Get(), POLLIN, 0};
      const int n = ::poll(&ready, 1, kFifoWaitMs);
      if (n == 0 || (n < 0 && errno == EINTR)) return {};
      if (n < 0) break;
    }
    const ssize_t n = ::read(fd_.Get(), buffer_.get(), kChunkSize);
    if (n > 0) return {buffer_.get(), static_cast<std::size_t>(n)};
    if (n == 0) {
      ended_ = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {};  // a FIFO's writer between two writes
    break;
  }
  // A vanished disk: the log ends here, and the caller is told.
  readError_ = LastIoFailure(path_, IoOperation::Read);
  fd_.Reset();
  ended_ = true;
  return {};
}

}  // namespace kvt
