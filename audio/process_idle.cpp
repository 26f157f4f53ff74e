#include "audio/process_idle.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace kvt {
namespace {

std::string_view ReadAgain(const UniqueFd& fd, char* buffer, std::size_t size) {
  const ssize_t got = fd ? ::pread(fd.Get(), buffer, size, 0) : -1;
  return got > 0 ? std::string_view(buffer, static_cast<std::size_t>(got)) : std::string_view();
}

// The state letter of /proc/.../stat: after the name in parentheses, which may hold spaces.
char State(std::string_view stat) {
  const auto close = stat.rfind(')');
  return close != std::string_view::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

}  // namespace

bool ProcessIdle::AsleepReadingPipe() {
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(tasks.c_str()), ::closedir);
  if (!folder) return false;
  bool reading = false;
  char buffer[512];
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] == '.') continue;
    ThreadFiles& files = threads_[std::strtol(entry->d_name, nullptr, 10)];
    if (!files.stat) {
      const std::string task = tasks + "/" + entry->d_name;
      files.stat = UniqueFd(::open((task + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
      files.wchan = UniqueFd(::open((task + "/wchan").c_str(), O_RDONLY | O_CLOEXEC));
    }
    if (State(ReadAgain(files.stat, buffer, sizeof buffer)) != 'S') return false;
    // "pipe_read", "anon_pipe_read" or the older kernels' "pipe_wait"; a
    // thread stuck writing its output ("pipe_write") has not done its work.
    const std::string_view waitsIn = ReadAgain(files.wchan, buffer, sizeof buffer);
    if (waitsIn.find("pipe_write") != std::string_view::npos) return false;
    reading = reading || waitsIn.find("pipe") != std::string_view::npos;
  }
  return reading;
}

}  // namespace kvt
