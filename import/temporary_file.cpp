/*
 * Creates uniquely named, exclusively locked files beside a target path, gives one the target name
 * without replacing anything, and sweeps away stale ones of the same pattern. A TemporaryFile owns
 * both the temporary name and the descriptor. Its destructor unlinks whatever temporary name it
 * still holds, so any early return removes the file.
 */
#include "import/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <string_view>

namespace kvt {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp-";
constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kNameLetters = 6;
constexpr int kNameAttempts = 100;
// Between creating a file and locking it an import holds it unlocked for a
// moment: a file touched this recently is never taken for stale.
constexpr std::time_t kStaleAfterSeconds = 60;

// For log name "a.log", "a.log.tmp-Ab12Cd" matches; "a.log.tmp-Ab12C" and "a.log.tmp-Ab12C_" do
// not.
bool IsOurTemporaryName(std::string_view name, std::string_view logName) {
  if (!name.starts_with(logName)) return false;
  name.remove_prefix(logName.size());
  if (!name.starts_with(kTemporarySuffix)) return false;
  name.remove_prefix(kTemporarySuffix.size());
  return name.size() == kNameLetters && name.find_first_not_of(kNameCharacters) == std::string_view::npos;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool TemporaryFile::Create(const std::string& base) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = base + std::string(kTemporarySuffix);
    for (std::size_t i = 0; i < kNameLetters; ++i) name += kNameCharacters[pick(random)];
    // With O_EXCL and O_NOFOLLOW, an existing file or link is never opened. Only an EEXIST clash
    // draws a new name, up to 100 times.
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd) {
      path_ = std::move(name);
      fd_ = std::move(fd);
      // The name is already stored, so the destructor still removes the file if the lock fails.
      return ::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

bool TemporaryFile::SyncAndName(const std::string& path) {
  if (::fsync(fd_.Get()) != 0) return false;
  if (fd_.Reset() != 0) return false;
  // Both names now point to the file, and path_ keeps the temporary one. The destructor unlinks
  // it, leaving only `path`.
  if (::link(path_.c_str(), path.c_str()) == 0) return true;  // the temporary name goes with this object
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) return false;
  // After a rename the temporary name is gone, so the destructor has nothing to unlink.
  path_.clear();
  return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried; a partial write continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

int RemoveStaleTemporaryFiles(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "logs/a.log" gives folder "logs/" and name "a.log"; without a slash, the current folder and
  // the whole path.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string logName = slash == std::string::npos ? path : path.substr(slash + 1);
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) return 0;
  // fdopendir takes over the descriptor it is given and closedir closes it. A duplicate is handed
  // over so folderFd stays open for openat and unlinkat.
  DIR* const dir = ::fdopendir(::dup(folderFd.Get()));
  if (dir == nullptr) return 0;
  int removed = 0;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsOurTemporaryName(entry->d_name, logName)) continue;
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; O_NOFOLLOW skips symbolic
    // links.
    const UniqueFd fd(::openat(folderFd.Get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Only files owned by this user and untouched for at least 60 seconds go further.
    if (info.st_uid != ::geteuid() || now - info.st_mtime < kStaleAfterSeconds) continue;
    // Held by an import that runs: its lock says so.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file we locked under that name?
    struct stat named {};
    // Compares device and inode, so a file swapped in under the name after the open is not
    // removed.
    if (::fstatat(folderFd.Get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != info.st_ino ||
        named.st_dev != info.st_dev) {
      continue;
    }
    if (::unlinkat(folderFd.Get(), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace kvt
