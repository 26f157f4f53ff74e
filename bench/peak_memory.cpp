// kvt-peak-memory LOG: the peak memory one load of LOG adds, per record.
// Run it on its own: the process's peak before the load is the baseline.

#include <sys/resource.h>

#include <cstdio>

#include "decoder/decoding_state.h"
#include "decoder/load_log.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class NoReports : public kvt::LoadHost {
 public:
  bool ReportSwitchOn() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kvt-peak-memory LOG\n");
    return 2;
  }
  const long before = PeakKilobytes();
  kvt::DecodingState state;
  NoReports host;
  const kvt::LoadSummary summary = kvt::LoadLog(state, argv[1], host);
  const long after = PeakKilobytes();
  if (summary.result != kvt::LoadResult::Finished || summary.recordCount == 0) {
    std::fprintf(stderr, "kvt-peak-memory: %s did not load\n", argv[1]);
    return 2;
  }
  const double added = static_cast<double>(after - before) * 1024.0;
  std::printf("peak memory of a load of %d telemetry records: %.1f MB above the %.1f MB before it, "
              "%.1f bytes per record (goal: under 150)\n",
              summary.recordCount, added / 1e6, static_cast<double>(before) * 1024.0 / 1e6,
              added / summary.recordCount);
  return 0;
}
