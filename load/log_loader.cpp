#include "load/log_loader.h"

#include "decoder/frame_classification.h"
#include "reports/report_paths.h"

namespace kvt {
namespace {
// A telemetry frame's addresses are fixed by the telemetry test, so is its route.
constexpr std::string_view kTelemetryRoute = "ZVORIN -> RADIRO";
}  // namespace

LogLoader::LogLoader(LogFramer& framer, LoadHost& host)
    : framer_(framer), host_(host) {}

LogLoader::~LogLoader() {
  // A host that throws out of the load still finds the files closed, with
  // every whole frame written so far.
  reports_.Finish();
}

void LogLoader::Begin(const std::string& logPath, ReportStaging staging) {
  // Bytes that come from no file (a reception not recorded) have no reports.
  if (!logPath.empty() && host_.ReportSwitchOn()) {
    const ReportPaths paths = ReportPathsFor(logPath);
    const std::string* readPath = nullptr;  // a report path that is a file the run reads
    for (const std::string& read : host_.FilesRead()) {
      for (const std::string* report : {&paths.reportPath, &paths.csvPath}) {
        if (readPath == nullptr && IsSameFile(read, *report)) readPath = report;
      }
    }
    if (IsSameFile(logPath, paths.reportPath) || IsSameFile(logPath, paths.csvPath)) {
      summary_.reportsRefused = ReportRefusal::SameAsLog;
      summary_.refusedPath = IsSameFile(logPath, paths.reportPath) ? paths.reportPath : paths.csvPath;
    } else if (readPath != nullptr) {
      summary_.reportsRefused = ReportRefusal::SameAsInput;
      summary_.refusedPath = *readPath;
    } else {
      const ReportStart start = reports_.Start(paths, staging);
      summary_.reportsRefused = start.refusal;
      summary_.refusedPath = start.refusedPath;
      if (start.Opened()) {
        // Made only for reports: its tables of value texts are large, and a load without reports needs none.
        if (!formatter_) formatter_ = std::make_unique<ReportFormatter>(host_.DecimalMark());
        summary_.reportPath = paths.reportPath;
        summary_.csvPath = paths.csvPath;
        summary_.reportsWritten = true;
      }
      Check(start.failure);
    }
    if (summary_.reportsRefused != ReportRefusal::None) host_.ReportsRefused(summary_.reportsRefused, summary_.refusedPath);
  }
  framer_.Restart();
  currentTimestamp_.clear();
  currentTimeMs_.reset();
  running_ = true;
  host_.LoadStarted();
}

bool LogLoader::Feed(std::span<const std::uint8_t> bytes) {
  while (running_ && !bytes.empty()) {
    const FeedResult fed = framer_.Feed(bytes, *this);
    bytes = bytes.subspan(fed.consumed);
    if (fed.stop == FeedStop::PastLimit) Stop(LoadResult::NoKissFile);
  }
  // Long stretches outside frames give the host its turn too.
  if (running_) AfterFrame();
  return running_;
}

void LogLoader::FlushReports() { Check(reports_.Flush()); }

void LogLoader::PublishReports() { Check(reports_.Publish()); }

void LogLoader::ReadFailed(const IoFailure& failure) {
  summary_.ioFailed = true;
  host_.IoFailed(failure);
}

const LoadSummary& LogLoader::End() {
  if (ended_) return summary_;
  if (running_ && framer_.Finish(*this) == FeedStop::PastLimit) Stop(LoadResult::NoKissFile);
  running_ = false;
  ended_ = true;
  Check(reports_.Finish());
  summary_.bytesRead = framer_.Offset();
  summary_.bytesSkipped = framer_.BytesSkipped();
  host_.LoadEnded(summary_);
  return summary_;
}

void LogLoader::Stop(LoadResult result) {
  running_ = false;
  summary_.result = result;
  if (result == LoadResult::NoKissFile) {
    summary_.abortOffset = framer_.PastLimitOffset();
    host_.ShowRoute(kNoKissFile);
  }
}

bool LogLoader::OnFrame(const FrameBuffer& frame, FrameEnd /*end*/) {
  switch (frame[kCommandPosition]) {
    case kTimestampFrame:
      ++summary_.timestampFrames;
      currentTimeMs_ = AssignTimestamp(frame, currentTimestamp_);
      if (host_.ReportSwitchOn() && reports_.ReportsOpen()) {
        reports_.WriteReport(ReportFormatter::MaxTimestampLines(currentTimestamp_.size()),
                             [&](char* out) { return ReportFormatter::WriteTimestampLines(out, currentTimestamp_); });
      }
      break;
    case kDataFrame:
      if (IsTelemetryFrame(frame)) {
        Telemetry(frame);
      } else {
        ++summary_.otherFrames;
      }
      break;
    default:
      ++summary_.otherFrames;  // neither data nor timestamp: ignored
      break;
  }
  return AfterFrame();
}

void LogLoader::Telemetry(const FrameBuffer& frame) {
  // Also a frame cut off by the end of the log takes a slot of its own.
  const int slot = ++summary_.recordCount;
  const Payload payload = PayloadOf(frame);
  host_.ShowRoute(kTelemetryRoute);
  host_.RecordDecoded(slot, payload, currentTimestamp_, currentTimeMs_);
  if (!reports_.ReportsOpen()) return;

  // The switch is read anew before the block and again before the line.
  if (host_.ReportSwitchOn()) {
    reports_.WriteReport(ReportFormatter::kMaxFrameBlock,
                         [&](char* out) { return formatter_->WriteFrameBlock(out, payload); });
  }
  if (host_.ReportSwitchOn()) {
    const std::string_view comment = host_.Comment();
    reports_.WriteCsv(ReportFormatter::MaxCsvLine(comment.size()), [&](char* out) {
      return formatter_->WriteCsvLine(out, payload, currentTimestamp_, comment);
    });
  }
}

bool LogLoader::AfterFrame() {
  if (!host_.YieldDue()) {
    if (reports_.ReportsOpen()) Check(reports_.EndFrame());
    return true;
  }
  // Whatever runs during the yield finds the report files complete.
  Check(reports_.Flush());
  if (host_.Yield() == LoadControl::Stop) {
    Stop(LoadResult::Interrupted);
    return false;
  }
  return true;
}

// A failed report file stops the reports of this load; decoding goes on.
bool LogLoader::Check(std::optional<IoFailure> failure) {
  if (!failure) return false;
  summary_.reportsWritten = false;
  summary_.ioFailed = true;
  host_.IoFailed(*failure);
  return true;
}

}  // namespace kvt
