#include "cli/decode_log.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "archive/archive_writer.h"
#include "base/program.h"
#include "cli/json_records.h"
#include "cli/stop_signals.h"
#include "cli/summary_line.h"
#include "load/load_log.h"

namespace kvt::cli {
namespace {

// How a load reaches the command line: the options stand in for the window's
// report switch and comment box, records go straight to the JSON output, and
// a stop signal ends the load at the next frame.
class CliHost : public LoadHost {
 public:
  CliHost(const RunSettings& settings, OutputStream& out, const std::string& log) : settings_(settings) {
    if (settings.json) json_.emplace(out, log);
    if (settings.archive) archive_.emplace(*settings.archive, settings.comment, FileSourceName("log", log));
  }

  bool ReportSwitchOn() override { return settings_.writeReports; }
  std::string_view Comment() override { return settings_.comment; }
  std::string DecimalMark() override { return settings_.decimalMark; }
  std::vector<std::string> FilesRead() override { return settings_.filesRead; }
  void LoadStarted() override {
    if (json_) json_->Begin();
  }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    if (json_) json_->Record(slot, payload, timestamp);
    if (archive_ && archiveFailure_.empty()) archiveFailure_ = archive_->Record(slot, payload, timestamp);
  }
  // Nothing runs between frames here but the check for a stop signal.
  bool YieldDue() override { return StopSignal() != 0; }
  LoadControl Yield() override { return LoadControl::Stop; }
  void LoadEnded(const LoadSummary& summary) override {
    if (json_) json_->End(summary);
    // The log's records go into the archive in one transaction: all or, on a
    // failure or a stop, none (the batch is rolled back as the writer goes).
    if (!archive_ || !archiveFailure_.empty()) return;
    if (summary.result == LoadResult::Interrupted) {
      archiveStopped_ = true;
    } else {
      archiveFailure_ = archive_->Commit();
    }
  }
  const std::string& ArchiveFailure() const { return archiveFailure_; }
  bool ArchiveStopped() const { return archiveStopped_; }
  void IoFailed(const IoFailure& failure) override { failures_.push_back(failure); }

  const std::vector<IoFailure>& Failures() const { return failures_; }

 private:
  const RunSettings& settings_;
  std::optional<JsonLoadWriter> json_;
  std::optional<ArchiveWriter> archive_;
  std::string archiveFailure_;
  bool archiveStopped_ = false;
  std::vector<IoFailure> failures_;
};

}  // namespace

void PrintError(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(kDecoderProgramName.size()), kDecoderProgramName.data(),
               what.c_str(), text.c_str());
}

LoadSummary DecodeLog(const std::string& log, const RunSettings& settings, OutputStream& out) {
  LogFramer framer;
  CliHost host(settings, out, log);
  // A FIFO is decoded as its writer writes; into the archive, which knows a
  // log by its contents read once more, goes only a regular file.
  LoadSummary summary = LoadLog(framer, log, host, settings.archive ? LogKind::ArchivedFile : LogKind::FileOrFifo);

  if (summary.result == LoadResult::LogUnreadable) {
    const std::string systemText = host.Failures().empty() ? "cannot be read" : host.Failures().front().systemText;
    out.Write(settings.json ? ErrorJson(log, systemText) : UnreadableLine(log, systemText) + "\n");
  } else if (!settings.json) {
    out.Write(SummaryLine(log, summary, settings.writeReports) + "\n");
  }

  out.Flush();  // before any message on standard error, so a terminal shows them in order
  for (const IoFailure& failure : host.Failures()) PrintError(failure.path, failure.systemText);
  if (!host.ArchiveFailure().empty()) {
    PrintError(log, "not added to the archive: " + host.ArchiveFailure());
    summary.ioFailed = true;  // exit status 2
  }
  if (host.ArchiveStopped()) PrintError(log, "stopped: not added to the archive, which was left as it was");
  if (summary.reportsRefused == ReportRefusal::Link || summary.reportsRefused == ReportRefusal::Locked) {
    PrintError(log, "no report files written: " + RefusalText(summary.reportsRefused, summary.refusedPath));
  }
  return summary;
}

}  // namespace kvt::cli
