/*
 * Makes a uniquely named 0700 folder under TMPDIR, or under /tmp when that is unset or empty. On
 * destruction it unlinks each file Write created, then removes the folder.
 */
#include "audio/private_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/unique_fd.h"

namespace kvt {

PrivateFolder::PrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zevorin-kvt-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
  for (const std::string& file : files_) ::unlink(file.c_str());
  if (!path_.empty()) ::rmdir(path_.c_str());
}

std::string PrivateFolder::Write(std::string_view name, std::string_view text) {
  if (path_.empty()) return {};
  const std::string path = path_ + "/" + std::string(name);
  // O_EXCL refuses a name already there, so writing the same name twice returns "". The path is
  // recorded before writing, so a half-written file is still removed.
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return {};
  files_.push_back(path);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (wrote <= 0) return {};
    done += static_cast<std::size_t>(wrote);
  }
  return path;
}

}  // namespace kvt
