#include "live/live_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/output_file.h"
#include "decoder/station_log.h"

namespace kvt {
namespace {
constexpr std::size_t kReadChunk = 256 * 1024;
}

LiveSession::LiveSession(LogFramer& framer, LoadHost& host) : pass_(framer, host) {}

std::optional<std::string> LiveSession::Open(const std::string& logPath) {
  logPath_ = logPath;
  if (logPath.empty()) {
    pass_.Begin("");
    return std::nullopt;
  }
  log_ = UniqueFd(::open(logPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!log_) return logPath + ": " + LastIoFailure(logPath).systemText;
  struct stat info {};
  if (::fstat(log_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return logPath + " is not a regular file: frames are recorded into files only";
  }
  if (::flock(log_.Get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? logPath + " is being recorded into by another program"
                                : logPath + ": " + LastIoFailure(logPath).systemText;
  }
  ::fcntl(log_.Get(), F_SETFL, O_RDWR | O_APPEND);

  // What the log holds already goes through the pass first.
  pass_.Begin(logPath);
  std::vector<std::uint8_t> chunk(kReadChunk);
  off_t offset = 0;
  while (pass_.Running()) {
    const ssize_t n = ::pread(log_.Get(), chunk.data(), chunk.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return logPath + ": " + LastIoFailure(logPath).systemText;
    if (n == 0) break;
    offset += n;
    pass_.Feed({chunk.data(), static_cast<std::size_t>(n)});
  }
  if (pass_.Summary().result == LoadResult::NoKissFile) {
    return logPath + " is no KISS log (no kiss file at byte offset " + std::to_string(pass_.Summary().abortOffset) +
           "): record into a new log";
  }
  // Writes go to the end; a failed one is taken back to here (see WriteWhole).
  ::lseek(log_.Get(), 0, SEEK_END);
  pass_.FlushReports();
  return std::nullopt;
}

void LiveSession::Add(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  AppendReceivedFrame(batch_, receivedMs, ax25);
}

std::optional<IoFailure> LiveSession::Commit() {
  if (batch_.empty() || !pass_.Running()) {
    batch_.clear();
    return std::nullopt;
  }
  if (log_) {
    const std::string_view bytes(reinterpret_cast<const char*>(batch_.data()), batch_.size());
    if (auto failure = WriteWhole(log_.Get(), logPath_, bytes)) {
      batch_.clear();
      return failure;
    }
  }
  pass_.Feed(batch_);
  batch_.clear();
  pass_.FlushReports();
  return std::nullopt;
}

const LoadSummary& LiveSession::Close() {
  if (!closed_) {
    closed_ = true;
    pass_.End();
    log_.Reset();
  }
  return pass_.Summary();
}

}  // namespace kvt
