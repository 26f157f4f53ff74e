/*
 * Runs a program under test in a child process and collects its exit status and output. The child
 * gets the test's environment minus locale variables, overridden by the run's own variables, plus
 * an optional file size limit; its standard output and error go to files in a temporary capture
 * folder named after the test's process id. The optional whileRunning callback runs before the
 * blocking wait, and the polling helpers use it to watch or signal the child. ExitsWithin looks
 * with WNOWAIT, so RunProgram's later waitpid can still reap the child, and StopsAtEnd relies on
 * the same helpers at scope exit.
 */
#include "cli/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

// The test process's own environment, read entry by entry when building the child's.
extern char** environ;

namespace kvt::clitest {
namespace {

bool IsLocaleVariable(std::string_view entry) {
  return entry.starts_with("LANG=") || entry.starts_with("LC_") || entry.starts_with("LANGUAGE=") ||
         entry.starts_with("LOCPATH=");
}

bool SetByOptions(std::string_view entry, const RunOptions& options) {
  // The name keeps its '=', so "LANG=x" yields "LANG=" and does not match an option "LANGUAGE=y".
  // An entry with no '=' gives npos + 1 == 0, an empty name that every option starts with, so such
  // an entry is dropped whenever any option is set.
  const std::string_view name = entry.substr(0, entry.find('=') + 1);
  for (const std::string& own : options.environment) {
    if (own.starts_with(name)) return true;
  }
  return false;
}

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!IsLocaleVariable(*entry) && !SetByOptions(*entry, options)) env.emplace_back(*entry);
  }
  // The options come after the filtered entries, so each option is the only definition of its
  // name.
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  return env;
}

// The pointers point into the strings' buffers, so `texts` must outlive them and must not change
// size; the trailing null ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A file that cannot be opened yields an empty string.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

bool ExitsWithin(pid_t program, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT: the run still collects the exit status.
    const int found = ::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT);
    // si_pid is checked because WNOHANG returns 0 with si_pid still zero when the child has not
    // exited yet; a zero wait makes exactly one check.
    if (found == 0 && info.si_pid == program) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(5000);
  }
}

bool HoldsOpen(pid_t program, const std::string& path) {
  std::error_code error;
  // The error_code overload makes a vanished process or unreadable fd folder end the loop, giving
  // false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd", error)) {
    // The link target is compared as text, so `path` must be in the absolute form the kernel
    // reports.
    if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
  }
  return false;
}

bool FileHoldsWithin(const std::string& path, const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The whole file is reread every 10 ms until the text shows up or the deadline passes.
  while (Slurp(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(10000);
  }
  return true;
}

bool StopWithin(pid_t program, int signal, std::chrono::milliseconds grace) {
  ::kill(program, signal);
  if (ExitsWithin(program, grace)) return true;
  ::kill(program, SIGKILL);
  return false;
}

StopsAtEnd::~StopsAtEnd() {
  // A zero wait checks once, so a program that has already exited is left alone.
  if (!ExitsWithin(program_, std::chrono::milliseconds(0))) StopWithin(program_, signal_, std::chrono::seconds(10));
}

ProgramRun RunDecoder(const std::vector<std::string>& arguments, const std::string& folder,
                      const RunOptions& options) {
  return RunProgram(KVT_DECODE_PROGRAM, arguments, folder, options);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const RunOptions& options) {
  const std::filesystem::path captures = std::filesystem::temp_directory_path() /
                                         ("kvt-cli-run-" + std::to_string(::getpid()));
  std::filesystem::create_directories(captures);
  // A path given in the options replaces the capture file, and standard output is then not read
  // back.
  const std::string outPath = options.stdoutPath.empty() ? (captures / "out").string() : options.stdoutPath;
  const std::string errPath = options.stderrPath.empty() ? (captures / "err").string() : options.stderrPath;

  // argv[0] is also the path handed to execve, which does no PATH search, so `program` must be a
  // path.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Everything execve needs is built before fork, so the child only opens, duplicates, changes
  // folder, sets the limit and executes.
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  const pid_t child = ::fork();
  if (child == 0) {
    // The files are opened before chdir, so relative output paths resolve against the test's
    // folder, not `folder`.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Any setup failure exits with 127, the same status a failed execve gives, which is
    // indistinguishable from a program that exits with 127 itself.
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    if (options.fileSizeLimit) {
      // Soft and hard limits are equal, so the program cannot raise its own limit.
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  if (child > 0 && options.whileRunning) options.whileRunning(child);
  ProgramRun run;
  int status = 0;
  // If fork failed (-1) or the child died by a signal, exitStatus keeps -1.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (options.stdoutPath.empty()) run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  // This also removes the default out and err files, so later runs in the same process start
  // fresh.
  std::filesystem::remove_all(captures);
  return run;
}

}  // namespace kvt::clitest
