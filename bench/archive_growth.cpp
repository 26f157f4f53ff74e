// kvt-archive-growth [--fresh-only] SMALL_LOG LARGE_LOG FOLDER [RUNS]:
// whether adding a log costs the same per record however much the log or the
// archive holds. Made for logs without times (kvt-make-log --no-times),
// whose records are kept off the timeline, and logs stamped once (all their
// frames in one millisecond), but any two logs do. In one process, each
// log's ArchiveLog timed alone (the archive opened and closed outside the
// time), in turn after one warm-up each:
// - the large log against the small one, each into a new archive;
// - unless --fresh-only, the small log into an archive that holds the large
//   one against it into a new archive. (A log stamped once reads the
//   records of its millisecond, the large log's all, before it adds.)
// Prints the medians of the pairwise ratios of time per record: 1 when the
// cost per record stays flat. The archive is FOLDER/growth.sqlite, removed
// before every run.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "median.h"
#include "archive/log_archiving.h"

namespace {

using kvt::bench::Median;

using namespace kvt;
using Clock = std::chrono::steady_clock;

constexpr const char* kStation = "BENCH";

struct Timed {
  double seconds = 0;
  std::uint64_t records = 0;
  double PerRecord() const { return seconds / static_cast<double>(std::max<std::uint64_t>(records, 1)); }
};

void RemoveArchive(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "kvt-archive-growth: %s\n", text.c_str());
  std::exit(2);
}

// `log` into the archive at `path` as it is; only ArchiveLog is timed.
Timed AddLog(const std::string& path, const std::string& log) {
  OpenedArchive opened = ArchiveStore::Open(path);
  if (!opened.store) Fail(opened.error);
  const auto start = Clock::now();
  const LogArchiving archiving = ArchiveLog(*opened.store, kStation, log, {});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (archiving.result == LoadResult::LogUnreadable) Fail(log + ": cannot be read");
  if (!archiving.failure.empty()) Fail(archiving.failure);
  return {seconds, archiving.counts.newRecords + archiving.counts.newReceptions};
}

// `log` into a new archive.
Timed AddFresh(const std::string& path, const std::string& log) {
  RemoveArchive(path);
  return AddLog(path, log);
}

// `log` into an archive that holds `first`.
Timed AddAfter(const std::string& path, const std::string& first, const std::string& log) {
  AddFresh(path, first);
  return AddLog(path, log);
}

}  // namespace

int main(int argc, char** argv) {
  const bool freshOnly = argc > 1 && std::string(argv[1]) == "--fresh-only";
  if (freshOnly) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::fputs("Usage: kvt-archive-growth [--fresh-only] SMALL_LOG LARGE_LOG FOLDER [RUNS]\n", stderr);
    return 2;
  }
  const std::string small = argv[1];
  const std::string large = argv[2];
  const std::string path = std::string(argv[3]) + "/growth.sqlite";
  const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 5;

  AddFresh(path, small);
  AddFresh(path, large);
  std::vector<double> largeRatios, fullRatios;
  Timed smallFresh, largeFresh, smallFull;
  for (int i = 0; i < runs; ++i) {
    smallFresh = AddFresh(path, small);
    largeFresh = AddFresh(path, large);
    largeRatios.push_back(largeFresh.PerRecord() / smallFresh.PerRecord());
    if (freshOnly) continue;
    smallFull = AddAfter(path, large, small);
    fullRatios.push_back(smallFull.PerRecord() / smallFresh.PerRecord());
  }
  RemoveArchive(path);

  std::printf("  per record (last run): %llu records %.2f us, %llu records %.2f us\n",
              static_cast<unsigned long long>(smallFresh.records), smallFresh.PerRecord() * 1e6,
              static_cast<unsigned long long>(largeFresh.records), largeFresh.PerRecord() * 1e6);
  std::printf("  time per record, the large log against the small one: %.2f (goal: near 1)\n", Median(largeRatios));
  if (freshOnly) return 0;
  std::printf("  per record (last run) of %llu more after those: %.2f us\n",
              static_cast<unsigned long long>(smallFull.records), smallFull.PerRecord() * 1e6);
  std::printf("  time per record, the small log into the large log's archive against into a new one: %.2f (goal: near 1)\n",
              Median(fullRatios));
  return 0;
}
