#include "audio/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace kvt {
namespace {

// How long a child may take to end after SIGTERM before it is killed.
constexpr std::chrono::milliseconds kGraceTime{2000};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(char* const* argv, ChildStreams streams, pid_t parent, int errorFd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
  ::setpgid(0, 0);
  // Signals we ignore stay ignored across exec; the child gets the defaults back.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int nullFd = ::open("/dev/null", O_RDONLY);
  const int in = streams.in >= 0 ? streams.in : nullFd;
  if (in >= 0) ::dup2(in, STDIN_FILENO);
  if (streams.out >= 0) ::dup2(streams.out, STDOUT_FILENO);
  if (streams.err >= 0) ::dup2(streams.err, STDERR_FILENO);
  ::execvp(argv[0], argv);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(errorFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::optional<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ChildStreams streams) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // exec's failure comes back through a pipe that exec itself closes.
  std::optional<Pipe> errors = MakePipe();
  if (!errors || argv.empty()) {
    error_ = std::strerror(errno);
    return;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) BecomeChild(args.data(), streams, parent, errors->write.Get());
  if (pid_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  ::setpgid(pid_, pid_);  // also here: the group exists before Stop() can signal it
  errors->write.Reset();
  int error = 0;
  ssize_t got;
  do {
    got = ::read(errors->read.Get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == sizeof error) {
    error_ = std::strerror(error);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    Reap(status);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitStatus_(other.exitStatus_), error_(std::move(other.error_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    exitStatus_ = other.exitStatus_;
    error_ = std::move(other.error_);
  }
  return *this;
}

void ChildProcess::Reap(int waitStatus) {
  exitStatus_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  // What it left in its group (none of Dire Wolf's own) goes with it.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) Reap(status);
  return pid_ > 0;
}

void ChildProcess::Wait() {
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  Reap(status);
}

void ChildProcess::Stop() {
  if (!Running()) return;
  ::kill(-pid_, SIGTERM);
  const auto giveUp = std::chrono::steady_clock::now() + kGraceTime;
  while (Running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Reap(status);
}

}  // namespace kvt
