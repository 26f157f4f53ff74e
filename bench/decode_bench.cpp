// kvt_bench LOG: the load on a large log with both reports, against
// plain writes of the very report bytes the pass writes, in one process:
// the bytes in one write (what the system alone costs), and line by line
// through stdio's buffer (what a program that makes lines costs to write
// them). They run in turn (A B A B ...) and each pair gives a ratio, so the
// figure holds when the machine's speed or the disk's state drifts. (The
// decoder against the plainest read of the log is measured as whole
// processes: kvt-process-bench.)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "baselines.h"
#include "load/load_log.h"
#include "reports/report_paths.h"

namespace {

using namespace kvt;
using Clock = std::chrono::steady_clock;

constexpr int kPairs = 15;

// The window lets its events run every 15 ms of a load, and the pass flushes
// the reports before each such yield; the command line never yields.
class BenchHost : public LoadHost {
 public:
  BenchHost(bool reports, bool yields) : reports_(reports), yields_(yields) {}
  bool ReportSwitchOn() override { return reports_; }
  bool YieldDue() override { return yields_ && Clock::now() - lastYield_ >= std::chrono::milliseconds(15); }
  LoadControl Yield() override {
    lastYield_ = Clock::now();
    return LoadControl::Continue;
  }

 private:
  bool reports_;
  bool yields_;
  Clock::time_point lastYield_ = Clock::now();
};

LoadSummary Load(const std::string& log, bool reports, bool yields) {
  LogFramer framer;
  BenchHost host(reports, yields);
  return LoadLog(framer, log, host);
}

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kvt_bench LOG\n");
    return 2;
  }
  const std::string log = argv[1];

  // The report bytes of this log, made once by the pass itself.
  const LoadSummary once = Load(log, true, false);
  if (!once.reportsWritten) {
    std::fprintf(stderr, "kvt_bench: the reports of %s could not be written\n", log.c_str());
    return 2;
  }
  const std::string reportText = bench::ReadWhole(once.reportPath);
  const std::string csvText = bench::ReadWhole(once.csvPath);
  const ReportPaths plainPaths = ReportPathsFor((std::filesystem::path(log).parent_path() / "plain-write").string());
  const auto plainWrite = [&] {
    bench::WritePlain(plainPaths.reportPath, reportText);
    bench::WritePlain(plainPaths.csvPath, csvText);
  };
  const auto lineWrite = [&] {
    bench::WriteByLines(plainPaths.reportPath, reportText);
    bench::WriteByLines(plainPaths.csvPath, csvText);
  };
  const auto removeReports = [&] {
    for (const std::string& path : {once.reportPath, once.csvPath, plainPaths.reportPath, plainPaths.csvPath}) {
      std::filesystem::remove(path);
    }
  };
  std::printf("  log: %s, %ju bytes, %d telemetry records; reports: %zu bytes\n", log.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(log)), once.recordCount,
              reportText.size() + csvText.size());

  struct Variant {
    const char* name;
    bool reports;
    bool yields;
  };
  double decodeAlone = 0;
  for (const Variant& variant : {Variant{"decode, no reports", false, false},
                                 Variant{"decode, both reports (command line: no yields)", true, false},
                                 Variant{"decode, both reports (window: a yield every 15 ms)", true, true}}) {
    std::vector<double> ratios, lineRatios, loads, writes, lineWrites;
    for (int pair = 0; pair < kPairs; ++pair) {
      // All write new files: emptying the last run's files would wait for the disk to take their pages first.
      removeReports();
      loads.push_back(Seconds([&] { Load(log, variant.reports, variant.yields); }));
      writes.push_back(Seconds(plainWrite));
      removeReports();
      lineWrites.push_back(Seconds(lineWrite));
      ratios.push_back(loads.back() / writes.back());
      lineRatios.push_back(loads.back() / lineWrites.back());
    }
    std::printf("  %s: %.1f ms (median of %d)%s\n", variant.name, Median(loads) * 1e3, kPairs,
                variant.reports ? "; goal: at most 1.6 times the plain write" : "");
    std::printf("    / the bytes in one write (%.1f ms): %.2f;"
                "  / the bytes line by line through stdio (%.1f ms): %.2f\n",
                Median(writes) * 1e3, Median(ratios), Median(lineWrites) * 1e3, Median(lineRatios));
    if (!variant.reports) {
      decodeAlone = Median(loads);
    } else {
      std::printf("    the time the reports add / the bytes in one write: %.2f\n",
                  (Median(loads) - decodeAlone) / Median(writes));
    }
  }
  std::filesystem::remove(plainPaths.reportPath);
  std::filesystem::remove(plainPaths.csvPath);
  return 0;
}
