// kvt-process-bench RUNS 'COMMAND A' 'COMMAND B': times two commands as whole
// processes, A and B in turn (A B A B ...) after one warm-up run each, with
// their standard output thrown away. Prints each one's median wall time and
// peak memory, and the median of the pairwise ratios A/B, which holds when
// the machine's speed drifts during the runs.
//
// Commands are split at spaces; no shell is involved. Each "--fresh FILE"
// before RUNS removes FILE (and its SQLite companions FILE-wal, FILE-shm)
// before every run, for commands that must start without it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "median.h"
#include "spawn.h"

namespace {

using kvt::bench::Median;

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;
};

std::vector<std::string> Words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

Run RunOnce(const std::vector<std::string>& words, const std::vector<std::string>& freshFiles) {
  for (const std::string& file : freshFiles) {
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = kvt::bench::SpawnQuiet(words);
  if (child < 0) {
    std::fprintf(stderr, "kvt-process-bench: cannot start %s\n", words[0].c_str());
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "kvt-process-bench: %s did not exit normally\n", words[0].c_str());
    std::exit(2);
  }
  const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {std::chrono::duration<double>(end - start).count(), cpu(usage.ru_utime) + cpu(usage.ru_stime),
          usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> freshFiles;
  while (argc > 2 && std::string(argv[1]) == "--fresh") {
    freshFiles.emplace_back(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc != 4) {
    std::fprintf(stderr, "Usage: kvt-process-bench [--fresh FILE]... RUNS 'COMMAND A' 'COMMAND B'\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const std::vector<std::string> a = Words(argv[2]);
  const std::vector<std::string> b = Words(argv[3]);
  RunOnce(a, freshFiles);
  RunOnce(b, freshFiles);
  std::vector<double> aWall, bWall, aCpu, bCpu, wallRatios, cpuRatios, aPeak, bPeak;
  for (int i = 0; i < runs; ++i) {
    const Run ra = RunOnce(a, freshFiles);
    const Run rb = RunOnce(b, freshFiles);
    aWall.push_back(ra.seconds);
    bWall.push_back(rb.seconds);
    aCpu.push_back(ra.cpuSeconds);
    bCpu.push_back(rb.cpuSeconds);
    wallRatios.push_back(ra.seconds / rb.seconds);
    cpuRatios.push_back(ra.cpuSeconds / std::max(rb.cpuSeconds, 1e-6));
    aPeak.push_back(static_cast<double>(ra.peakKilobytes));
    bPeak.push_back(static_cast<double>(rb.peakKilobytes));
  }
  std::printf("  A: %s\n  B: %s\n", argv[2], argv[3]);
  std::printf("  medians of %d runs each: A %.1f ms (cpu %.1f ms, peak %.1f MB), B %.1f ms (cpu %.1f ms, peak %.1f MB)\n",
              runs, Median(aWall) * 1e3, Median(aCpu) * 1e3, Median(aPeak) / 1024, Median(bWall) * 1e3,
              Median(bCpu) * 1e3, Median(bPeak) / 1024);
  std::printf("  A/B: wall %.2f, cpu %.2f (medians of the pairwise ratios)\n", Median(wallRatios), Median(cpuRatios));
  return 0;
}
