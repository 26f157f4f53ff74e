#include "reports/report_writer.h"

#include "reports/report_text.h"

namespace kvt {

std::optional<IoFailure> ReportWriter::Fail(std::optional<IoFailure> failure) {
  if (failure) {
    open_ = false;
    report_.Close();
    csv_.Close();
  }
  return failure;
}

std::optional<IoFailure> ReportWriter::Start(const ReportPaths& paths) {
  open_ = false;
  if (auto failure = report_.Create(paths.ReportPath)) return Fail(failure);
  if (auto failure = report_.Append(ReportHeader())) return Fail(failure);
  if (auto failure = csv_.Create(paths.CsvPath)) return Fail(failure);
  if (auto failure = csv_.Append(CsvHeader())) return Fail(failure);
  open_ = true;
  lastFlush_ = std::chrono::steady_clock::now();
  return Fail(FlushBoth());
}

std::optional<IoFailure> ReportWriter::FlushBoth() {
  if (auto failure = report_.Flush()) return failure;
  return csv_.Flush();
}

std::optional<IoFailure> ReportWriter::Flush() {
  if (!open_) return std::nullopt;
  lastFlush_ = std::chrono::steady_clock::now();
  return Fail(FlushBoth());
}

std::optional<IoFailure> ReportWriter::EndFrame() {
  if (!open_) return std::nullopt;
  if (flushInterval_.count() > 0) {
    // Frames take well under a microsecond: the clock is asked every so many.
    constexpr int kFramesPerClockCheck = 64;
    if (++framesSinceClockCheck_ < kFramesPerClockCheck) return std::nullopt;
    framesSinceClockCheck_ = 0;
    if (std::chrono::steady_clock::now() - lastFlush_ < flushInterval_) return std::nullopt;
  }
  return Flush();
}

std::optional<IoFailure> ReportWriter::Finish() {
  if (!open_) return std::nullopt;
  open_ = false;
  std::optional<IoFailure> failure = report_.Close();
  if (auto csvFailure = csv_.Close(); !failure) failure = csvFailure;
  return failure;
}

}  // namespace kvt
