#include "limits/limits_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/unique_fd.h"
#include "base/user_folders.h"
#include "limits/limits_text.h"

namespace kvt {
namespace {

// Up to `most` bytes of an open file, in pieces, so that a small file takes
// little memory; false when reading fails.
bool ReadUpTo(int fd, std::size_t most, std::string& text) {
  char piece[16384];
  while (text.size() < most) {
    const ssize_t got = ::read(fd, piece, std::min(sizeof piece, most - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(piece, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

LimitsFile ReadLimitsFile(const std::string& path) {
  LimitsFile file;
  // Without waiting: a FIFO put in the file's place must not hang the program.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return file;
    file.found = true;
    file.error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return file;
  }
  file.found = true;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    file.error = "not a file";
    return file;
  }
  // One byte more than the largest, to see a file that grew since fstat.
  std::string text;
  if (!ReadUpTo(fd.Get(), kMaxLimitsFileBytes + 1, text)) {
    file.error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return file;
  }
  if (text.size() > kMaxLimitsFileBytes || static_cast<std::uint64_t>(info.st_size) > kMaxLimitsFileBytes) {
    const auto size = std::max<std::uint64_t>(text.size(), static_cast<std::uint64_t>(info.st_size));
    file.error = "larger than 1 MiB (" + std::to_string(size) + " bytes), so not read";
    return file;
  }
  file.limits = ParseLimits(text, file.error);
  return file;
}

std::string DefaultLimitsPath() {
  const std::string folder = ProgramConfigFolder();
  return folder.empty() ? folder : folder + "/limits.ini";
}

}  // namespace kvt
