#pragma once
// A program the decoder runs for itself (Dire Wolf, sox). Its life is tied
// to ours: it runs in a process group of its own, which the destructor ends
// (SIGTERM, then SIGKILL), and the kernel sends it SIGKILL when the thread
// that started it dies, even when we are killed with SIGKILL ourselves.
// Start it from a thread that lives as long as the program (the main one).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace kvt {

// Where the child's standard streams go; -1 keeps ours (stdin: /dev/null).
struct ChildStreams {
  int in = -1;
  int out = -1;
  int err = -1;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Runs argv[0] (looked up in PATH); Error() says why it could not.
  ChildProcess(const std::vector<std::string>& argv, ChildStreams streams);
  ~ChildProcess() { Stop(); }
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The system's words when the program could not be run ("No such file or directory").
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }
  // Still running; reaps it once it ended.
  bool Running();
  // How it ended, once it did: the exit status, or 128 + the signal.
  std::optional<int> ExitStatus() const { return exitStatus_; }
  // Waits until it ends by itself.
  void Wait();
  // Ends the child's process group and waits for the child.
  void Stop();

 private:
  void Reap(int waitStatus);

  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  std::string error_;
};

// A pipe whose both ends are closed on exec; the child gets its end through ChildStreams.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};
std::optional<Pipe> MakePipe();

}  // namespace kvt
