// add and import: logs and exports into the archive, one transaction each.

#include <cstdio>

#include "archive/archive_writer.h"
#include "archive_cli/commands.h"
#include "cli/stop_signals.h"
#include "archive_cli/export_file.h"
#include "pass/load_log.h"

namespace kvt::archive_cli {
namespace {

// The loading pass without reports: every record goes to the archive.
class ArchiveHost : public LoadHost {
 public:
  explicit ArchiveHost(ArchiveWriter& writer) : writer_(writer) {}

  bool ReportSwitchOn() override { return false; }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp) override {
    if (failure_.empty()) failure_ = writer_.Record(slot, payload, timestamp);
  }
  bool YieldDue() override { return !failure_.empty() || cli::StopSignal() != 0; }
  PassControl Yield() override { return PassControl::Stop; }
  void IoFailed(const IoFailure& failure) override {
    if (readFailure_.empty()) readFailure_ = failure.path + ": " + failure.systemText;
  }

  const std::string& Failure() const { return failure_; }
  const std::string& ReadFailure() const { return readFailure_; }

 private:
  ArchiveWriter& writer_;
  std::string failure_;
  std::string readFailure_;
};

std::string CountsText(const AddCounts& counts) {
  return std::to_string(counts.newRecords) + " new records, " + std::to_string(counts.newReceptions) +
         " heard by another station too, " + std::to_string(counts.known) + " there already";
}

// Who heard an export's frame. Two-field exports name no observer: the
// station given (--station, else the comment) stands for it.
const std::string& ObserverOf(const ExportFrame& /*frame*/, const std::string& fallback) { return fallback; }

}  // namespace

int AddLogs(CommandContext& context) {
  int status = 0;
  for (const std::string& log : context.line.files) {
    ArchiveWriter writer(context.store, context.station, FileSourceName("log", log));
    ArchiveHost host(writer);
    LogFramer framer;
    const LoadSummary summary = LoadLog(framer, log, host);
    if (cli::StopSignal() != 0) return Finish(context.out, 128 + cli::StopSignal());
    if (summary.result == LoadResult::LogUnreadable) {
      PrintArchiveError(host.ReadFailure().empty() ? log + ": cannot be read" : host.ReadFailure());
      status = 2;
      continue;
    }
    std::string failure = host.Failure();
    if (failure.empty()) failure = writer.Commit();
    if (!failure.empty()) {
      PrintArchiveError(failure);
      return Finish(context.out, 2);  // the archive itself failed: the next log would too
    }
    if (summary.result == LoadResult::NoKissFile) {
      context.out.Write(log + ": no kiss file; its records before that: " + CountsText(writer.Counts()) + "\n");
      status = std::max(status, 1);
    } else {
      context.out.Write(log + ": " + CountsText(writer.Counts()) + "\n");
    }
    context.out.Flush();
  }
  return Finish(context.out, status);
}

int ImportExports(CommandContext& context) {
  int status = 0;
  for (const std::string& path : context.line.files) {
    const ExportFile file = ReadExportFile(path);
    if (file.failure) {
      PrintArchiveError(file.failure->path + ": " + file.failure->systemText);
      status = 2;
      continue;
    }
    std::string error;
    ArchiveStore::Batch batch = context.store.Begin(error);
    Reception reception;
    reception.source = FileSourceName("export", path);
    std::int64_t number = 0;
    for (const ExportFrame& frame : file.contents.frames) {
      if (!error.empty()) break;
      reception.timeMs = frame.receivedMs;
      reception.ax25 = frame.ax25;
      reception.station = ObserverOf(frame, context.station);
      reception.offset = number++;
      error = batch.Add(reception);
    }
    if (error.empty()) error = batch.Commit();
    if (!error.empty()) {
      PrintArchiveError(error);
      return Finish(context.out, 2);
    }
    std::string line = path + ": " + CountsText(batch.Counts()) + ", " + std::to_string(batch.Counts().notTelemetry) +
                       " other frames";
    if (file.contents.badLines > 0) line += ", " + std::to_string(file.contents.badLines) + " lines not read";
    context.out.Write(line + "\n");
    context.out.Flush();
  }
  return Finish(context.out, status);
}

}  // namespace kvt::archive_cli
