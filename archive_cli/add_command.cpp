// add and import: logs and exports into the archive, one transaction each.

#include <cstdio>

#include "archive/archive_writer.h"
#include "archive/log_archiving.h"
#include "archive_cli/commands.h"
#include "cli/stop_signals.h"
#include "import/export_reading.h"
#include "load/load_log.h"

namespace kvt::archive_cli {
namespace {

std::string CountsText(const AddCounts& counts) {
  return std::to_string(counts.newRecords) + " new records, " + std::to_string(counts.newReceptions) +
         " heard by another station too, " + std::to_string(counts.known) + " there already";
}

// Who heard an export's frame. Two-field exports name no observer: the
// station given (--station, else the comment) stands for it.
const std::string& ObserverOf(const ExportFrame& frame, const std::string& fallback) {
  return frame.observer.empty() ? fallback : frame.observer;
}

}  // namespace

int AddLogs(CommandContext& context) {
  int status = 0;
  for (const std::string& log : context.line.files) {
    const LogArchiving archiving =
        ArchiveLog(context.store, context.station, log, [] { return cli::StopSignal() != 0; });
    if (cli::StopSignal() != 0) return Finish(context.out, 128 + cli::StopSignal());
    if (archiving.result == LoadResult::LogUnreadable) {
      PrintArchiveError(archiving.readFailure.empty() ? log + ": cannot be read" : archiving.readFailure);
      status = 2;
      continue;
    }
    if (!archiving.failure.empty()) {
      PrintArchiveError(archiving.failure);
      return Finish(context.out, 2);  // the archive itself failed: the next log would too
    }
    if (archiving.result == LoadResult::NoKissFile) {
      context.out.Write(log + ": no kiss file; its records before that: " + CountsText(archiving.counts) + "\n");
      status = std::max(status, 1);
    } else {
      context.out.Write(log + ": " + CountsText(archiving.counts) + "\n");
    }
    context.out.Flush();
  }
  return Finish(context.out, status);
}

// Every station's copy of a frame goes in as a reception of its own: the
// archive merges copies into one record itself and keeps who heard them.
int ImportExports(CommandContext& context) {
  int status = 0;
  for (const std::string& path : context.line.files) {
    ExportSource source;
    if (auto failure = source.Open(path, [] { return cli::StopSignal() != 0; })) {
      PrintArchiveError(failure->path + ": " + failure->systemText);
      status = 2;
      continue;
    }
    std::string error;
    ArchiveStore::Batch batch = context.store.Begin(error);
    Reception reception;
    const std::string sourceName = FileSourceName("export", path);
    std::int64_t number = 0;
    const ExportReading read = ReadExport(source, [&](ExportFrame&& frame) {
      if (!error.empty()) return false;
      reception.timeMs = frame.receivedMs;
      reception.ax25 = std::move(frame.ax25);
      reception.station = ObserverOf(frame, context.station);
      reception.source = sourceName;
      if (frame.observation) reception.source += " observation " + std::to_string(*frame.observation);
      reception.offset = number++;
      error = batch.Add(reception);
      return error.empty();
    });
    if (source.Stopped()) return Finish(context.out, 128 + cli::StopSignal());  // the batch is rolled back
    if (error.empty() && read.failure) {
      PrintArchiveError(read.failure->path + ": " + read.failure->systemText);
      status = 2;
      continue;
    }
    if (error.empty()) error = batch.Commit();
    if (!error.empty()) {
      PrintArchiveError(error);
      return Finish(context.out, 2);
    }
    std::string line = path + ": " + CountsText(batch.Counts()) + ", " + std::to_string(batch.Counts().notTelemetry) +
                       " other frames";
    if (read.contents.badLines > 0) {
      line += ", " + std::to_string(read.contents.badLines) + (read.contents.items ? " items" : " lines") + " not read";
    }
    context.out.Write(line + "\n");
    context.out.Flush();
  }
  return Finish(context.out, status);
}

}  // namespace kvt::archive_cli
