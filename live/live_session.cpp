#include "live/live_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/output_file.h"
#include "decoder/frame_layout.h"
#include "decoder/station_log.h"
#include "live/torn_log.h"

namespace kvt {
namespace {
constexpr std::size_t kReadChunk = 256 * 1024;
}

LiveSession::LiveSession(LogFramer& framer, LoadHost& host) : framer_(framer), loader_(framer, host) {}

std::vector<std::string> LiveSession::TakeNotes() { return std::exchange(notes_, {}); }

std::optional<std::string> LiveSession::Open(const std::string& logPath) {
  logPath_ = logPath;
  if (logPath.empty()) {
    loader_.Begin("");
    return std::nullopt;
  }
  // Never through a symbolic link: a link, dangling or not, is refused.
  log_ = UniqueFd(::open(logPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!log_ && errno == ELOOP) {
    return logPath + " is a symbolic link, which frames are never recorded through: name the log itself";
  }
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
  // Every log begins with a frame; a file that does not (a text, say) is no log to add frames to.
  std::uint8_t first = kFend;
  if (::pread(log_.Get(), &first, 1, 0) < 0) return logPath + ": " + LastIoFailure(logPath).systemText;
  if (first != kFend) return logPath + " is no KISS log (its first byte is no FEND, 0xC0): record into a new log";

  // What the log holds already goes through the load first. Its reports are
  // written beside the old ones, which they replace only once the log is
  // read to its end: a reading stopped halfway leaves them as they were.
  loader_.Begin(logPath, ReportStaging::UntilPublished);
  std::vector<std::uint8_t> chunk(kReadChunk);
  off_t offset = 0;
  while (loader_.Running()) {
    const ssize_t n = ::pread(log_.Get(), chunk.data(), chunk.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return logPath + ": " + LastIoFailure(logPath).systemText;
    if (n == 0) break;
    offset += n;
    loader_.Feed({chunk.data(), static_cast<std::size_t>(n)});
  }
  if (loader_.Summary().result == LoadResult::NoKissFile) {
    return logPath + " is no KISS log (no kiss file at byte offset " + std::to_string(loader_.Summary().abortOffset) +
           "): record into a new log";
  }
  if (!loader_.Running()) return std::nullopt;  // stopped: Interrupted() tells
  if (auto problem = MendEnd()) return problem;
  // Writes go to the end; a failed one is taken back to here (see WriteWhole).
  ::lseek(log_.Get(), 0, SEEK_END);
  loader_.FlushReports();
  loader_.PublishReports();
  return std::nullopt;
}

std::optional<std::string> LiveSession::MendEnd() {
  if (framer_.InsideFrame()) {
    const std::uint64_t cut = framer_.FrameStartOffset();
    const std::uint64_t size = framer_.Offset();
    auto side = CutTornEnd(log_.Get(), logPath_, cut);
    if (auto* failure = std::get_if<IoFailure>(&side)) {
      return logPath_ + " ends inside a frame, and its torn end could not be kept aside (" + failure->path + ": " +
             failure->systemText + ")";
    }
    framer_.DropOpenFrame();
    notes_.push_back(logPath_ + " ended inside a frame: cut back to its last whole frame at byte " +
                     std::to_string(cut) + "; the " + std::to_string(size - cut) + " bytes cut off are kept in " +
                     std::get<std::string>(side));
  }
  if (framer_.EscapePending()) {
    // A frame closed with an escape open (FESC FEND): that escape would take
    // a byte of the next frame. A frame of its own closes it and gives nothing.
    static constexpr std::uint8_t kCloser[] = {kFend, kTfesc, kFend};
    const std::string_view bytes(reinterpret_cast<const char*>(kCloser), sizeof kCloser);
    if (auto failure = WriteWhole(log_.Get(), logPath_, bytes)) {
      return logPath_ + ": " + failure->systemText;
    }
    loader_.Feed(kCloser);
    notes_.push_back(logPath_ + " ended with an escape byte open: closed by a frame that holds no record");
  }
  return std::nullopt;
}

bool LiveSession::Add(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  if (ax25.size() > kMaxLoggedAx25Bytes) return false;
  AppendReceivedFrame(batch_, receivedMs, ax25);
  return true;
}

std::optional<IoFailure> LiveSession::Commit() {
  if (!loader_.Running()) {
    batch_.clear();
    return Stopped();
  }
  if (batch_.empty()) return std::nullopt;
  if (log_) {
    const std::string_view bytes(reinterpret_cast<const char*>(batch_.data()), batch_.size());
    if (auto failure = WriteWhole(log_.Get(), logPath_, bytes)) {
      batch_.clear();
      return failure;
    }
  }
  loader_.Feed(batch_);
  batch_.clear();
  loader_.FlushReports();
  if (!loader_.Running()) return Stopped();
  return std::nullopt;
}

IoFailure LiveSession::Stopped() const {
  const LoadSummary& summary = loader_.Summary();
  const std::string what = logPath_.empty() ? std::string("the frames received") : logPath_;
  if (summary.result == LoadResult::NoKissFile) {
    return IoFailure{what, 0, "no longer decodes (no kiss file at byte offset " + std::to_string(summary.abortOffset) + ")"};
  }
  return IoFailure{what, 0, "its load has stopped"};
}

const LoadSummary& LiveSession::Close() {
  if (!closed_) {
    closed_ = true;
    loader_.End();
    log_.Reset();
  }
  return loader_.Summary();
}

}  // namespace kvt
