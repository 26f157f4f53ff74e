// A year of passes of one satellite over one station (goal: at most 1/10 s),
// and Skyfield's find_events over the same year for the ratio.
//
//   kvt-pass-bench SKYFIELD_SCRIPT

#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/median.h"
#include "orbit/pass_finder.h"

using namespace kvt;
using namespace kvt::orbit;

namespace {

// A sun-synchronous orbit of 14.9 revolutions a day, the kind most amateur satellites fly.
constexpr const char* kLine1 = "1 99901U 26340A   26345.25000000  .00000512  00000-0  31250-4 0  9993";
constexpr const char* kLine2 = "2 99901  97.6012 312.4410 0012345  88.1200 272.1300 14.91876543 12347";
constexpr Place kPlace{49.73145, 8.95564, 120};
constexpr double kDays = 365;
constexpr int kRuns = 5;

struct PipeClose {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvt-pass-bench SKYFIELD_SCRIPT\n");
    return 2;
  }
  std::string error;
  const ElementHistory history = ElementHistory::Of({*ParseElementSet(kLine1, kLine2).set}, error);
  const UnixTime from = history.Sets().front().epoch;
  std::vector<double> seconds;
  std::size_t passes = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Processor time: the machine may be busy with other work.
    const std::clock_t began = std::clock();
    passes = PassFinder(history, kPlace).Between(from, from + kDays * kSecondsPerDay).size();
    seconds.push_back(static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC);
  }
  const double ours = bench::Median(seconds);
  std::printf("a year of passes: %zu in %.4f s of processor time (median of %d; goal: at most 0.1 s)\n", passes, ours, kRuns);

  char command[1024];
  std::snprintf(command, sizeof command, "/usr/bin/python3 %s '%s' '%s' %.5f %.5f %.0f %.3f %.0f", argv[1], kLine1,
                kLine2, kPlace.latitudeDeg, kPlace.longitudeDeg, kPlace.altitudeM, from, kDays);
  std::unique_ptr<FILE, PipeClose> pipe(popen(command, "r"));
  double theirs = 0;
  int theirPasses = 0;
  if (!pipe || std::fscanf(pipe.get(), "%lf %d", &theirs, &theirPasses) != 2 || theirs <= 0) {
    std::printf("Skyfield's find_events could not be run (python3-skyfield)\n");
    return 1;
  }
  std::printf("Skyfield's find_events over the same year: %d rises in %.3f s; ratio ours / Skyfield's: %.4f\n",
              theirPasses, theirs, ours / theirs);
  return 0;
}
