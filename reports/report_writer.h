#pragma once
// The two report files of one load, open for the length of the load.

#include <chrono>
#include <optional>
#include <string_view>

#include "decoder/io_failure.h"
#include "reports/output_file.h"
#include "reports/report_paths.h"

namespace kvt {

class ReportWriter {
 public:
  // Creates both files with their header lines. On failure neither is kept open.
  std::optional<IoFailure> Start(const ReportPaths& paths);

  // Both files were created by this load and no write has failed since.
  bool ReportsOpen() const { return open_; }

  // `write` appends its text to the report's or the table's buffer.
  template <typename Write>
  std::optional<IoFailure> AppendReport(Write&& write) {
    if (!open_) return std::nullopt;
    return Fail(report_.AppendWith(write));
  }
  template <typename Write>
  std::optional<IoFailure> AppendCsv(Write&& write) {
    if (!open_) return std::nullopt;
    return Fail(csv_.AppendWith(write));
  }

  // Hands everything written so far to the system: the files are complete on disk.
  std::optional<IoFailure> Flush();
  // End of a frame: flushes when the flush interval has passed since the last
  // flush, so the files on disk are never far behind the load (0 = every frame).
  std::optional<IoFailure> EndFrame();
  void SetFlushInterval(std::chrono::milliseconds interval) { flushInterval_ = interval; }

  // Flushes and closes both files.
  std::optional<IoFailure> Finish();

 private:
  std::optional<IoFailure> Fail(std::optional<IoFailure> failure);
  std::optional<IoFailure> FlushBoth();

  OutputFile report_;
  OutputFile csv_;
  bool open_ = false;
  std::chrono::milliseconds flushInterval_{15};
  std::chrono::steady_clock::time_point lastFlush_{};
  int framesSinceClockCheck_ = 0;
};

}  // namespace kvt
