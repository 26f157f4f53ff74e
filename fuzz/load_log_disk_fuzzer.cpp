// Any bytes as a log file on disk: one load with both reports on, and what
// the pass promises checked as it goes and afterwards, the report files on
// disk ending at a frame boundary at every yield. Slower than the in-memory
// log_loader target: it writes the log and both reports with every run.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "decoder/frame_layout.h"
#include "fuzz/fuzz_support.h"
#include "decoder/record_table.h"
#include "load/load_log.h"
#include "reports/report_text.h"

namespace {

using namespace kvt;
using fuzz::CheckRecords;
using fuzz::CsvLineCount;
using fuzz::Expect;
using fuzz::ReadWhole;

// Keeps the records as the window does, and at every few frames checks the
// report files on disk: they must end where a frame's text ends.
class FuzzHost : public LoadHost {
 public:
  explicit FuzzHost(std::string csvPath) : csvPath_(std::move(csvPath)) {}

  bool ReportSwitchOn() override { return true; }
  std::string_view Comment() override { return "QX1AB, \"fuzz\""; }
  std::string DecimalMark() override { return ","; }  // numbers need quoting in the CSV table
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    Expect(slot == records.Count() + 1, "slots come in order");
    records.Append(payload, timestamp);
  }
  bool YieldDue() override { return ++calls_ % 8 == 0; }
  LoadControl Yield() override {
    const std::string csv = ReadWhole(csvPath_);
    Expect(CsvLineCount(csv) == static_cast<std::size_t>(records.Count()) + 1,
           "the CSV table on disk holds a line for every record so far, and no part of one");
    Expect(csv.ends_with("\r\n"), "the CSV table on disk ends with a line end");
    return LoadControl::Continue;
  }
  void IoFailed(const IoFailure& failure) override {
    std::fprintf(stderr, "file failure: %s: %s\n", failure.path.c_str(), failure.systemText.c_str());
  }

  RecordTable records;

 private:
  std::string csvPath_;
  int calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::Workspace workspace;  // libFuzzer calls this function many times over
  const std::string logPath = workspace.File("input.kss");
  {
    std::ofstream log(logPath, std::ios::binary | std::ios::trunc);
    log.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  LogFramer framer;
  FuzzHost host(workspace.File("input.csv"));
  const LoadSummary summary = LoadLog(framer, logPath, host);

  Expect(summary.result != LoadResult::LogUnreadable && !summary.ioFailed, "the log and reports are usable");
  Expect(summary.recordCount == host.records.Count(), "the summary counts the records handed over");
  if (summary.result == LoadResult::NoKissFile) {
    Expect(framer.Buffer().length == kFrameCapacity + 1, "an abort stops at the first position past 512");
    Expect(summary.abortOffset < size, "an abort offset lies inside the log");
  } else {
    Expect(summary.result == LoadResult::Finished, "a load ends at the end of the log or by no kiss file");
    Expect(summary.bytesRead == size, "a finished load read the whole log");
    Expect(framer.Buffer().length >= 0 && framer.Buffer().length <= kFrameCapacity, "FrameLength stays within 512");
  }
  const auto fends = static_cast<std::uint64_t>(std::count(data, data + size, kFend));
  Expect(summary.timestampFrames + summary.otherFrames + static_cast<std::uint64_t>(summary.recordCount) <= fends,
         "every frame starts at a FEND");
  Expect(summary.bytesSkipped <= size, "no more bytes skipped than read");
  CheckRecords(host.records);

  Expect(summary.reportsWritten, "the reports were written");
  const std::string report = ReadWhole(summary.reportPath);
  const std::string csv = ReadWhole(summary.csvPath);
  Expect(report.starts_with(ReportHeader()), "the text report starts with its header");
  Expect(report.ends_with("\r\n"), "the text report ends with a line end");
  Expect(csv.starts_with(CsvHeader()), "the CSV table starts with its header");
  Expect(CsvLineCount(csv) == static_cast<std::size_t>(summary.recordCount) + 1, "one CSV line per record");
  return 0;
}
