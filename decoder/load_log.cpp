#include "decoder/load_log.h"

#include "decoder/frame_builder.h"
#include "decoder/frame_classification.h"
#include "decoder/log_reader.h"
#include "reports/report_paths.h"
#include "reports/report_text.h"
#include "reports/report_writer.h"

namespace kvt {
namespace {

// A telemetry frame's addresses are fixed by the telemetry test, so is its route.
constexpr std::string_view kTelemetryRoute = "ZVORIN -> RADIRO";

// The report files of one pass, and the host's report switch and comment.
class PassReports {
 public:
  PassReports(LoadHost& host, LoadSummary& summary)
      : host_(host), summary_(summary), formatter_(host.DecimalMark()) {}

  // Creates both files when the switch is on, unless that would overwrite the log.
  void Start(const std::string& logPath) {
    if (!host_.ReportSwitchOn()) return;
    const ReportPaths paths = ReportPathsFor(logPath);
    if (IsSameFile(logPath, paths.ReportPath) || IsSameFile(logPath, paths.CsvPath)) {
      summary_.reportsSameAsLog = true;
      host_.ReportsSkipped(IsSameFile(logPath, paths.ReportPath) ? paths.ReportPath : paths.CsvPath);
      return;
    }
    if (Check(writer_.Start(paths))) return;
    summary_.reportPath = paths.ReportPath;
    summary_.csvPath = paths.CsvPath;
    summary_.reportsWritten = true;
  }

  void Timestamp(std::string_view timestamp) {
    if (host_.ReportSwitchOn() && writer_.ReportsOpen()) {
      Check(writer_.AppendReport([&](std::string& out) {
        out += timestamp;
        out += kLineEnd;
        out += kLineEnd;
      }));
    }
  }

  // The switch is read anew before the block and again before the line.
  void Telemetry(const Payload& payload, std::string_view timestamp) {
    if (!writer_.ReportsOpen()) return;
    FillRecord(payload, timestamp, record_);
    if (host_.ReportSwitchOn() && writer_.ReportsOpen()) {
      Check(writer_.AppendReport([&](std::string& out) { formatter_.AppendFrameBlock(out, record_); }));
    }
    if (host_.ReportSwitchOn() && writer_.ReportsOpen()) {
      Check(writer_.AppendCsv([&](std::string& out) { formatter_.AppendCsvLine(out, record_, host_.Comment()); }));
    }
  }

  void EndFrame() { Check(writer_.EndFrame()); }
  void Flush() { Check(writer_.Flush()); }
  void Finish() { Check(writer_.Finish()); }

 private:
  // A failed report file stops the reports of this load; decoding goes on.
  bool Check(std::optional<IoFailure> failure) {
    if (!failure) return false;
    summary_.reportsWritten = false;
    summary_.ioFailed = true;
    host_.IoFailed(*failure);
    return true;
  }

  LoadHost& host_;
  LoadSummary& summary_;
  ReportFormatter formatter_;
  ReportWriter writer_;
  TelemetryRecord record_;  // reused from frame to frame
};

}  // namespace

LoadSummary LoadLog(DecodingState& state, const std::string& path, LoadHost& host) {
  LoadSummary summary;
  state.LogPath = path;

  // The log is opened first: a log that cannot be read leaves earlier reports alone.
  LogReader log;
  if (auto failure = log.Open(path)) {
    summary.result = LoadResult::LogUnreadable;
    summary.ioFailed = true;
    host.IoFailed(*failure);
    return summary;
  }
  PassReports reports(host, summary);
  reports.Start(path);

  state.RecordCount = 0;
  state.Records.Clear();
  host.LoadStarted();
  state.EscapePending = false;
  std::string currentTimestamp;

  // One turn per frame; bytes outside frames are skipped without a yield.
  while (log.SkipPastFend(summary.bytesSkipped)) {
    const FrameEnd end = BuildFrame(state, log);
    if (end == FrameEnd::TooLong) {
      summary.result = LoadResult::NoKissFile;
      summary.abortOffset = log.AtEnd() ? log.Offset() : log.Offset() - 1;
      summary.recordCount = state.RecordCount;
      log.Close();
      reports.Finish();  // what was written stays
      host.ShowRoute(kNoKissFile);
      host.LoadAborted();
      return summary;
    }

    switch (state.FrameBuffer[kCommandPosition]) {
      case kTimestampFrame:
        ++summary.timestampFrames;
        currentTimestamp = TimestampText(state);
        reports.Timestamp(currentTimestamp);
        break;
      case kDataFrame:
        if (!IsTelemetryFrame(state)) {
          ++summary.otherFrames;
          break;
        }
        host.ShowRoute(kTelemetryRoute);
        // Also a frame cut off by the end of the file takes a slot of its own.
        ++state.RecordCount;
        state.Records.Store(state.RecordCount, PayloadOf(state), currentTimestamp);
        reports.Telemetry(PayloadOf(state), currentTimestamp);
        break;
      default:
        ++summary.otherFrames;  // neither data nor timestamp: ignored
        break;
    }
    // Whatever runs during the yield finds the report files complete.
    if (host.YieldDue()) {
      reports.Flush();
      host.Yield();
    } else {
      reports.EndFrame();
    }
    if (log.AtEnd()) break;
  }

  log.Close();
  reports.Finish();
  if (log.ReadError()) {
    summary.ioFailed = true;
    host.IoFailed(*log.ReadError());
  }
  summary.recordCount = state.RecordCount;
  host.LoadFinished(state);
  return summary;
}

}  // namespace kvt
