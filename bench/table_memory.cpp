// kvt-table-memory LOG: the memory the window's record table takes for the
// records of LOG, per record. Run it on its own: the process's peak before
// the load is the baseline.

#include <sys/resource.h>

#include <cstdio>

#include "decoder/record_table.h"
#include "load/load_log.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Stores the records as the window does, and writes no reports.
class TableHost : public kvt::LoadHost {
 public:
  bool ReportSwitchOn() override { return false; }
  bool YieldDue() override { return false; }
  void RecordDecoded(int, const kvt::Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    table.Append(payload, timestamp);
  }
  kvt::RecordTable table;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kvt-table-memory LOG\n");
    return 2;
  }
  const long before = PeakKilobytes();
  kvt::LogFramer framer;
  TableHost host;
  const kvt::LoadSummary summary = kvt::LoadLog(framer, argv[1], host);
  const long after = PeakKilobytes();
  if (summary.result != kvt::LoadResult::Finished || summary.recordCount == 0) {
    std::fprintf(stderr, "kvt-table-memory: %s did not load\n", argv[1]);
    return 2;
  }
  const double added = static_cast<double>(after - before) * 1024.0;
  std::printf("  record table of %d telemetry records: %.1f MB above the %.1f MB before the load, "
              "%.1f bytes per record (goal: at most 80)\n",
              summary.recordCount, added / 1e6, static_cast<double>(before) * 1024.0 / 1e6,
              added / summary.recordCount);
  return 0;
}
