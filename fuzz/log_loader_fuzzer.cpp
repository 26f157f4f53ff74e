// Any bytes as a log, through the load in memory: no file is
// written, so a run takes microseconds. The records and the report text the
// pass's records give are checked, and the bytes fed in two pieces cut
// anywhere must give the same records as fed whole. (The report files on
// disk are the load_log_disk target's.)

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "load/log_loader.h"
#include "reports/report_text.h"

namespace {

using namespace kvt;
using fuzz::Expect;

// Keeps the records as the window does and writes each one's report block
// and CSV line into memory, as the report files would get them.
class MemoryHost : public LoadHost {
 public:
  bool ReportSwitchOn() override { return true; }
  std::string_view Comment() override { return kComment; }
  std::string DecimalMark() override { return ","; }  // numbers need quoting in the CSV table
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    Expect(slot == records.Count() + 1, "slots come in order");
    records.Append(payload, timestamp);
    Append(report, ReportFormatter::kMaxFrameBlock, [&](char* out) { return formatter_.WriteFrameBlock(out, payload); });
    Append(csv, ReportFormatter::MaxCsvLine(kComment.size()),
           [&](char* out) { return formatter_.WriteCsvLine(out, payload, timestamp, kComment); });
    Expect(csv.ends_with("\r\n"), "a CSV line ends with CR LF");
  }
  bool YieldDue() override { return ++calls_ % 8 == 0; }

  RecordTable records;
  std::string report;
  std::string csv = std::string(CsvHeader());

 private:
  static constexpr std::string_view kComment = "QX1AB, \"fuzz\"";

  template <typename Write>
  static void Append(std::string& text, std::size_t maxSize, Write&& write) {
    const std::size_t before = text.size();
    text.resize(before + maxSize);
    char* const end = write(text.data() + before);
    Expect(end >= text.data() + before && end <= text.data() + text.size(), "a text stays in its room");
    text.resize(static_cast<std::size_t>(end - text.data()));
  }

  static inline ReportFormatter formatter_{","};  // made once: its tables of texts are large
  int calls_ = 0;
};

LoadSummary Load(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, MemoryHost& host) {
  LogFramer framer;
  LogLoader pass(framer, host);
  pass.Begin("");  // no file: no report files
  if (pass.Feed(first)) pass.Feed(second);
  return pass.End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> log(data, size);
  MemoryHost whole;
  const LoadSummary summary = Load(log, {}, whole);

  Expect(summary.recordCount == whole.records.Count(), "the summary counts the records handed over");
  if (summary.result == LoadResult::NoKissFile) {
    Expect(summary.abortOffset < size, "an abort offset lies inside the log");
  } else {
    Expect(summary.result == LoadResult::Finished, "a load ends at the end of the log or by no kiss file");
    Expect(summary.bytesRead == size, "a finished load read the whole log");
  }
  const auto fends = static_cast<std::uint64_t>(std::count(data, data + size, kFend));
  Expect(summary.timestampFrames + summary.otherFrames + static_cast<std::uint64_t>(summary.recordCount) <= fends,
         "every frame starts at a FEND");
  Expect(summary.bytesSkipped <= size, "no more bytes skipped than read");
  fuzz::CheckRecords(whole.records);
  Expect(fuzz::CsvLineCount(whole.csv) == static_cast<std::size_t>(summary.recordCount) + 1, "one CSV line per record");

  // Where the reads of a log end changes nothing.
  const std::size_t cut = size == 0 ? 0 : data[0] * size / 256;
  MemoryHost pieces;
  const LoadSummary split = Load(log.first(cut), log.subspan(cut), pieces);
  Expect(split.result == summary.result && split.abortOffset == summary.abortOffset, "the same end, read in pieces");
  Expect(pieces.records.Count() == whole.records.Count(), "the same records, read in pieces");
  for (int n = 1; n <= whole.records.Count(); ++n) {
    Expect(pieces.records.Record(n) == whole.records.Record(n), "the same record, read in pieces");
  }
  Expect(pieces.csv == whole.csv && pieces.report == whole.report, "the same report text, read in pieces");
  return 0;
}
