#include "audio/process_idle.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/unique_fd.h"

namespace kvt {
namespace {

std::string Small(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char text[512];
  const ssize_t got = fd ? ::read(fd.Get(), text, sizeof text - 1) : -1;
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// The state letter of /proc/.../stat: after the name in parentheses, which may hold spaces.
char State(const std::string& stat) {
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

}  // namespace

bool AsleepReadingPipe(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(tasks.c_str()), ::closedir);
  if (!folder) return false;
  bool reading = false;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    if (State(Small(task + "/stat")) != 'S') return false;
    // "pipe_read", "anon_pipe_read" or the older kernels' "pipe_wait"; a
    // thread stuck writing its output ("pipe_write") has not done its work.
    const std::string waitsIn = Small(task + "/wchan");
    if (waitsIn.find("pipe_write") != std::string::npos) return false;
    reading = reading || waitsIn.find("pipe") != std::string::npos;
  }
  return reading;
}

}  // namespace kvt
