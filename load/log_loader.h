#pragma once
// The load, fed with the bytes of a log as they come: from a file
// (LoadLog) or from a live stream recorded into a log. It cuts the bytes into
// frames (LogFramer), keeps the current timestamp, hands each telemetry
// record to its host, writes the report files and yields to the host.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "decoder/log_framer.h"
#include "load/load_host.h"
#include "load/load_summary.h"
#include "reports/report_text.h"
#include "reports/report_writer.h"

namespace kvt {

class LogLoader : private FrameSink {
 public:
  // The framer carries the frame buffer from load to load; the host is asked
  // and told as the load goes.
  LogLoader(LogFramer& framer, LoadHost& host);
  ~LogLoader() override;
  LogLoader(const LogLoader&) = delete;
  LogLoader& operator=(const LogLoader&) = delete;

  // Starts the load of the log at `logPath`: the report files beside it when
  // the switch is on, then LoadStarted.
  // Staged (ReportStaging::UntilPublished), the report files keep what they
  // hold until PublishReports().
  void Begin(const std::string& logPath, ReportStaging staging = ReportStaging::InPlace);
  // Staged: the reports written so far replace the report files.
  void PublishReports();

  // Takes bytes of the log. False once the load has ended: "no kiss file",
  // or the host said Stop.
  bool Feed(std::span<const std::uint8_t> bytes);

  // The report files on disk hold every frame taken so far (a live log's
  // frames are written as they come).
  void FlushReports();

  // A read of the log failed: told to the host; End() follows.
  void ReadFailed(const IoFailure& failure);

  // The end of the log (the failed read, unless the load ended before),
  // then the report files are closed and the host is told.
  const LoadSummary& End();

  bool Running() const { return running_; }
  const LoadSummary& Summary() const { return summary_; }

 private:
  bool OnFrame(const FrameBuffer& frame, FrameEnd end) override;
  bool AfterFrame();
  void Telemetry(const FrameBuffer& frame);
  void Stop(LoadResult result);
  bool Check(std::optional<IoFailure> failure);

  LogFramer& framer_;
  LoadHost& host_;
  LoadSummary summary_;
  std::string currentTimestamp_;
  std::optional<std::int64_t> currentTimeMs_;  // when the log gave it as a number
  bool running_ = false;
  bool ended_ = false;

  std::unique_ptr<ReportFormatter> formatter_;  // once report files are opened
  ReportWriter reports_;
};

}  // namespace kvt
