// Any bytes as a log: one load with both reports on, and what the pass
// promises checked as it goes and afterwards. A broken promise aborts, so
// libFuzzer keeps the input.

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
#include "decoder/record_table.h"
#include "pass/load_log.h"
#include "reports/report_text.h"

namespace {

using namespace kvt;

void Expect(bool holds, const char* promise);
std::string ReadWhole(const std::string& path);
std::size_t CsvLineCount(const std::string& csv);

// Keeps the records as the window does, and at every few frames checks the
// report files on disk: they must end where a frame's text ends.
class FuzzHost : public LoadHost {
 public:
  explicit FuzzHost(std::string csvPath) : csvPath_(std::move(csvPath)) {}

  bool ReportSwitchOn() override { return true; }
  std::string_view Comment() override { return "QX1AB, \"fuzz\""; }
  std::string DecimalMark() override { return ","; }  // numbers need quoting in the CSV table
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp) override {
    Expect(slot == records.Count() + 1, "slots come in order");
    records.Append(payload, timestamp);
  }
  bool YieldDue() override { return ++calls_ % 8 == 0; }
  PassControl Yield() override {
    const std::string csv = ReadWhole(csvPath_);
    Expect(CsvLineCount(csv) == static_cast<std::size_t>(records.Count()) + 1,
           "the CSV table on disk holds a line for every record so far, and no part of one");
    Expect(csv.ends_with("\r\n"), "the CSV table on disk ends with a line end");
    return PassControl::Continue;
  }
  void IoFailed(const IoFailure& failure) override {
    std::fprintf(stderr, "file failure: %s: %s\n", failure.path.c_str(), failure.systemText.c_str());
  }

  RecordTable records;

 private:
  std::string csvPath_;
  int calls_ = 0;
};

// A folder of this process for the log and its reports, in memory where the
// system has such a folder: emptying a file on disk with every run would
// make the file system write it out each time.
class Workspace {
 public:
  Workspace() {
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / "kvt-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Log() const { return folder_ + "/input.kss"; }
  std::string Csv() const { return folder_ + "/input.csv"; }

 private:
  std::string folder_;
};

void Expect(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// CSV lines, counting only line ends outside quoted fields.
std::size_t CsvLineCount(const std::string& csv) {
  std::size_t lines = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    if (csv[i] == '"') quoted = !quoted;
    if (!quoted && csv.compare(i, 2, "\r\n") == 0) ++lines;
  }
  return lines;
}

void CheckRecords(const RecordTable& records) {
  for (int n = 1; n <= records.Count(); ++n) {
    const TelemetryRecord record = records.Record(n);
    Expect(record.HexDump.size() == 54, "a hex dump has 54 characters");
    Expect(record.Timestamp.size() < kFrameCapacity, "a timestamp fits in a frame");
    Expect(record.Edac >= 0 && record.Edac <= 65535, "EDAC is 0..65535");
    Expect(record.StatusLow >= 0 && record.StatusLow <= 255, "status byte 1 is 0..255");
    Expect(record.StatusHigh >= 0 && record.StatusHigh <= 255, "status byte 2 is 0..255");
    Expect(std::all_of(record.Values.begin(), record.Values.end(), [](double v) { return std::isfinite(v); }),
           "values are finite");
  }
  Expect(records.Record(0) == TelemetryRecord{}, "slot 0 reads as empty");
  Expect(records.Record(records.Count() + 1) == TelemetryRecord{}, "the slot above the count reads as empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;  // libFuzzer calls this function many times over
  {
    std::ofstream log(workspace.Log(), std::ios::binary | std::ios::trunc);
    log.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  LogFramer framer;
  FuzzHost host(workspace.Csv());
  const LoadSummary summary = LoadLog(framer, workspace.Log(), host);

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
