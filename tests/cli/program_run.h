#pragma once
// Runs the real zevorin-kvt-decode in a folder, as a user would.

#include <string>
#include <vector>

namespace kvt::clitest {

struct ProgramRun {
  int exitStatus = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  // Locale variables for the program (LANG, LC_*, LOCPATH); the test's own are
  // not passed on. Default: the plain C locale.
  std::vector<std::string> localeEnvironment{"LC_ALL=C"};
  // Where standard output goes; empty: captured into ProgramRun::out.
  std::string stdoutPath;
};

ProgramRun RunDecoder(const std::vector<std::string>& arguments, const std::string& folder,
                      const RunOptions& options = {});

}  // namespace kvt::clitest
