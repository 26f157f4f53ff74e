#include "base/settings_comment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"
#include "base/utf8.h"

namespace kvt {
std::optional<std::string> ReadSettingsComment(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::string bytes(kMaxCommentBytes, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return SettingsCommentOf(bytes);
}

std::optional<std::string> SettingsCommentOf(std::string_view firstBytes) {
  if (firstBytes.empty()) return std::nullopt;
  if (firstBytes.size() > kMaxCommentBytes) firstBytes = firstBytes.substr(0, kMaxCommentBytes);

  // A line ends at CR, LF or CR LF; the end of what was read ends a last line without one.
  std::string_view line(firstBytes);
  if (const std::size_t lineEnd = line.find_first_of("\r\n"); lineEnd != std::string_view::npos) {
    line = line.substr(0, lineEnd);
  } else if (firstBytes.size() == kMaxCommentBytes && !IsUtf8(line)) {
    // A longer first line, cut here: perhaps inside a UTF-8 character.
    for (std::size_t drop = 1; drop <= 3; ++drop) {
      if (IsUtf8(line.substr(0, line.size() - drop))) {
        line = line.substr(0, line.size() - drop);
        break;
      }
    }
  }
  return Utf8OrLatin1(line);
}

}  // namespace kvt
