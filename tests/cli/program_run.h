#pragma once
// Runs the real zevorin-kvt-decode in a folder, as a user would.

#include <sys/types.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvt::clitest {

struct ProgramRun {
  int exitStatus = -1;  // -1: did not exit normally (killed by a signal)
  std::string out;
  std::string err;
};

struct RunOptions {
  // Variables for the program ("NAME=value"), in place of the test's own of
  // the same name. The test's locale variables (LANG, LC_*, LOCPATH) are never
  // passed on. Default: the plain C locale.
  std::vector<std::string> environment{"LC_ALL=C"};
  // Where standard output goes; empty: captured into ProgramRun::out.
  std::string stdoutPath;
  // Where standard error goes, for a test that watches it while the program
  // runs; it is read into ProgramRun::err all the same.
  std::string stderrPath;
  // Called while the program runs, with its process id (to signal it, say);
  // the run is waited for once it returns.
  std::function<void(pid_t)> whileRunning;
  // RLIMIT_FSIZE for the program: a write beyond it fails as on a full disk.
  std::optional<rlim_t> fileSizeLimit;
};

// Waits up to `wait` for a program under test to exit; true once it has
// (its run still collects the exit status).
bool ExitsWithin(pid_t program, std::chrono::milliseconds wait);

// Whether `program` has the file at `path` open.
bool HoldsOpen(pid_t program, const std::string& path);

// Waits up to `wait` for the file at `path` to hold `text` (what a program
// under test writes when it has got so far); true once it does.
bool FileHoldsWithin(const std::string& path, const std::string& text, std::chrono::milliseconds wait);

// Sends `signal` to a program under test; one that has not exited `grace`
// later is killed (its run then has exit status -1), so that a program that
// does not hear the signal fails its test instead of hanging it. True when it
// exited in time.
bool StopWithin(pid_t program, int signal, std::chrono::milliseconds grace);

// Ends a program under test once the test's steps are over, however they
// went (a failed ASSERT returns early): `signal`, then SIGKILL if it has not
// exited within a few seconds. Nothing when it has exited already.
class StopsAtEnd {
 public:
  StopsAtEnd(pid_t program, int signal) : program_(program), signal_(signal) {}
  ~StopsAtEnd();
  StopsAtEnd(const StopsAtEnd&) = delete;
  StopsAtEnd& operator=(const StopsAtEnd&) = delete;

 private:
  pid_t program_;
  int signal_;
};

ProgramRun RunDecoder(const std::vector<std::string>& arguments, const std::string& folder,
                      const RunOptions& options = {});

// The same for any program of the build.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const RunOptions& options = {});

}  // namespace kvt::clitest
