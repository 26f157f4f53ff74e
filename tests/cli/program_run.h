#pragma once
// Runs the real zevorin-kvt-decode in a folder, as a user would.

#include <sys/types.h>

#include <sys/resource.h>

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
  // Called while the program runs, with its process id (to signal it, say);
  // the run is waited for once it returns.
  std::function<void(pid_t)> whileRunning;
  // RLIMIT_FSIZE for the program: a write beyond it fails as on a full disk.
  std::optional<rlim_t> fileSizeLimit;
};

ProgramRun RunDecoder(const std::vector<std::string>& arguments, const std::string& folder,
                      const RunOptions& options = {});

// The same for any program of the build.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const RunOptions& options = {});

}  // namespace kvt::clitest
