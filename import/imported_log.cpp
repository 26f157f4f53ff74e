#include "import/imported_log.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <cerrno>
#include <random>

#include "base/unique_fd.h"
#include "decoder/station_log.h"

namespace kvt {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp-";
constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kNameLetters = 6;
constexpr int kNameAttempts = 100;

// A temporary file of ours: its temporary name goes away with this object.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a new file "<base>.tmp-XXXXXX"; the descriptor, or an invalid one
  // with errno set.
  UniqueFd Create(const std::string& base) {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = base + std::string(kTemporarySuffix);
      for (int i = 0; i < kNameLetters; ++i) name += kNameCharacters[pick(random)];
      UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd) {
        path_ = std::move(name);
        return fd;
      }
      if (errno != EEXIST) break;
    }
    return UniqueFd{};
  }

  // Gives the file the name `path` unless something has it already: link()
  // fails on any existing name; on file systems without hard links a rename
  // that refuses to replace does the same. False with errno set.
  bool NameWithoutReplacing(const std::string& path) {
    if (::link(path_.c_str(), path.c_str()) == 0) return true;  // the temporary name goes with this object
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> ImportedLogBytes(std::span<const ExportFrame> frames) {
  std::vector<std::uint8_t> log;
  for (const ExportFrame& frame : frames) AppendReceivedFrame(log, frame.receivedMs, frame.ax25);
  return log;
}

std::optional<IoFailure> WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  TemporaryFile temporary;
  UniqueFd fd = temporary.Create(path);
  if (!fd) return LastIoFailure(path, IoOperation::Create);
  if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) return LastIoFailure(path, IoOperation::Write);
  if (fd.Reset() != 0) return LastIoFailure(path, IoOperation::Write);
  if (!temporary.NameWithoutReplacing(path)) return LastIoFailure(path, IoOperation::Create);
  return std::nullopt;
}

}  // namespace kvt
