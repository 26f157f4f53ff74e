// kvt_bench LOG: the loading pass on a large log, with and without its
// reports, against a plain buffered write of the very report bytes the pass
// writes, measured in the same run. (The decoder against the plainest read
// of the log is measured as whole processes: kvt-process-bench.)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "baselines.h"
#include "pass/load_log.h"
#include "reports/report_paths.h"

namespace {

using namespace kvt;

constexpr const char* kDecode = "decode, no reports";
constexpr const char* kDecodeWithReports = "decode, both reports, yield every 15 ms";
constexpr const char* kDecodeWithReportsNoYield = "decode, both reports, no yields";
constexpr const char* kPlainWrite = "plain write of the report bytes";

// The window lets its events run every 15 ms of a load, and the pass flushes
// the reports before each such yield; the command line never yields.
class BenchHost : public LoadHost {
 public:
  BenchHost(bool reports, bool yields) : reports_(reports), yields_(yields) {}
  bool ReportSwitchOn() override { return reports_; }
  bool YieldDue() override {
    return yields_ && std::chrono::steady_clock::now() - lastYield_ >= std::chrono::milliseconds(15);
  }
  PassControl Yield() override {
    lastYield_ = std::chrono::steady_clock::now();
    return PassControl::Continue;
  }

 private:
  bool reports_;
  bool yields_;
  std::chrono::steady_clock::time_point lastYield_ = std::chrono::steady_clock::now();
};

LoadSummary Load(const std::string& log, bool reports, bool yields = true) {
  LogFramer framer;
  BenchHost host(reports, yields);
  return LoadLog(framer, log, host);
}

// Keeps the mean wall time of every benchmark for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }
  // NaN for a benchmark left out by --benchmark_filter.
  double Seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? std::nan("") : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

void Register(const char* name, const std::function<void(benchmark::State&)>& body) {
  benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kvt_bench [benchmark options] LOG\n");
    return 2;
  }
  const std::string log = argv[1];
  const auto logBytes = static_cast<std::int64_t>(std::filesystem::file_size(log));

  // The report bytes of this log, made once by the pass itself.
  const LoadSummary once = Load(log, true);
  if (!once.reportsWritten) {
    std::fprintf(stderr, "kvt_bench: the reports of %s could not be written\n", log.c_str());
    return 2;
  }
  const std::string reportText = bench::ReadWhole(once.reportPath);
  const std::string csvText = bench::ReadWhole(once.csvPath);
  const auto reportBytes = static_cast<std::int64_t>(reportText.size() + csvText.size());
  const ReportPaths plainPaths = ReportPathsFor((std::filesystem::path(log).parent_path() / "plain-write").string());

  std::printf("log: %s, %lld bytes, %d telemetry records; reports: %lld bytes\n", log.c_str(),
              static_cast<long long>(logBytes), once.recordCount, static_cast<long long>(reportBytes));

  Register(kDecode, [&](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Load(log, false).recordCount);
    state.SetBytesProcessed(state.iterations() * logBytes);
  });
  Register(kDecodeWithReports, [&](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Load(log, true).recordCount);
    state.SetBytesProcessed(state.iterations() * logBytes);
  });
  Register(kDecodeWithReportsNoYield, [&](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Load(log, true, false).recordCount);
    state.SetBytesProcessed(state.iterations() * logBytes);
  });
  Register(kPlainWrite, [&](benchmark::State& state) {
    for (auto _ : state) {
      bench::WritePlain(plainPaths.ReportPath, reportText);
      bench::WritePlain(plainPaths.CsvPath, csvText);
    }
    state.SetBytesProcessed(state.iterations() * reportBytes);
  });

  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                               : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double decode = reporter.Seconds(kDecode);
  const double plainWrite = reporter.Seconds(kPlainWrite);
  for (const char* name : {kDecodeWithReportsNoYield, kDecodeWithReports}) {
    const double withReports = reporter.Seconds(name);
    std::printf("  %s: time / plain-write time: %.2f (goal: at most 1.6); time the reports add / plain-write "
                "time: %.2f\n",
                name, withReports / plainWrite, (withReports - decode) / plainWrite);
  }
  return 0;
}
