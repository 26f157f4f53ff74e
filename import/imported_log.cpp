/*
 * Runs an import. It refuses an existing log name and clears stale temporaries, then streams the
 * export into a FrameSorter. The sorted frames are drained through a ReceptionMerge, and the kept
 * ones are encoded and written in 1 MiB pieces to a temporary file that takes the log's name only
 * at the end. On each early return that file's destructor removes it, and each failure is given a
 * result by the path it names.
 */
#include "import/imported_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "decoder/station_log.h"
#include "import/export_reading.h"
#include "import/temporary_file.h"

namespace kvt {
namespace {

// The log goes to disk in pieces of about this size.
constexpr std::size_t kLogPiece = 1024 * 1024;

// lstat, so a symbolic link, even a dangling one, counts as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Reads the export into the sorter.
struct ReadResult {
  FrameExport contents;
  std::optional<IoFailure> failure;  // reading, or a run of the sorter
};

ReadResult ReadInto(ExportSource& source, FrameSorter& sorter) {
  ReadResult read;
  ExportReading reading = ReadExport(source, [&](ExportFrame&& frame) {
    read.failure = sorter.Add(std::move(frame));
    // The callback answers false once the sorter has failed.
    return !read.failure;
  });
  read.contents = std::move(reading.contents);
  // A sorter failure takes precedence over a reading failure.
  if (!read.failure) read.failure = std::move(reading.failure);
  return read;
}

}  // namespace

std::vector<std::uint8_t> ImportedLogBytes(std::span<const ExportFrame> frames) {
  std::vector<std::uint8_t> log;
  for (const ExportFrame& frame : frames) AppendReceivedFrame(log, frame.receivedMs, frame.ax25);
  return log;
}

std::optional<IoFailure> WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  TemporaryFile temporary;
  if (!temporary.Create(path) || !WriteAll(temporary.Fd(), bytes) || !temporary.SyncAndName(path)) {
    return LastIoFailure(path);
  }
  return std::nullopt;
}

ImportOutcome ImportFrameExport(const std::string& exportPath, const std::string& logPath,
                                const ImportSettings& settings) {
  using Result = ImportOutcome::Result;
  ImportOutcome outcome;
  const auto fail = [&](Result result, std::optional<IoFailure> failure = std::nullopt) {
    outcome.result = result;
    outcome.failure = std::move(failure);
    return outcome;
  };
  const auto stopped = [&] { return settings.stopRequested && settings.stopRequested(); };

  // Asked first so that a long export is not read for nothing; naming the
  // log checks again, and that check is the one that counts.
  if (Exists(logPath)) return fail(Result::LogExists);
  RemoveStaleTemporaryFiles(logPath);

  ExportSource source;
  if (auto failure = source.Open(exportPath, settings.stopRequested, settings.fifoAllowed)) {
    return fail(Result::ExportUnreadable, failure);
  }
  FrameSorter sorter(logPath, settings.runBytes);
  ReadResult read = ReadInto(source, sorter);
  if (source.Stopped()) return fail(Result::Stopped);
  if (read.failure) {
    // The sorter's failures name the log and the reading's name the export, so the path tells
    // which side failed.
    return fail(read.failure->path == exportPath ? Result::ExportUnreadable : Result::LogUnwritable, read.failure);
  }
  outcome.contents = std::move(read.contents);
  outcome.exportRead = true;
  // The contents are stored before this return, so the counts are reported even when there is no
  // frame.
  if (sorter.Count() == 0) return fail(Result::NoFrame);

  TemporaryFile log;
  if (!log.Create(logPath)) return fail(Result::LogUnwritable, LastIoFailure(logPath));
  ReceptionMerge merge(settings.mergeWindowMs);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * kLogPiece);
  bool writeFailed = false;
  bool stoppedWhileWriting = false;
  // Stop requests are asked only after a full piece is written, so stopping can wait for up to
  // about 1 MiB of log.
  auto drained = sorter.Drain([&](const ExportFrame& frame) {
    if (!merge.Keep(frame)) return true;
    ++outcome.framesWritten;
    AppendReceivedFrame(bytes, frame.receivedMs, frame.ax25);
    if (bytes.size() < kLogPiece) return true;
    writeFailed = !WriteAll(log.Fd(), bytes);
    bytes.clear();
    stoppedWhileWriting = stopped();
    return !writeFailed && !stoppedWhileWriting;
  });
  // A failure reading the sorter's runs back.
  if (drained) return fail(Result::LogUnwritable, drained);
  if (stoppedWhileWriting) return fail(Result::Stopped);
  if (writeFailed || !WriteAll(log.Fd(), bytes)) return fail(Result::LogUnwritable, LastIoFailure(logPath));
  outcome.contents.duplicates = merge.Merged();
  // Asked once more before naming, the last point at which stopping leaves nothing behind.
  if (stopped()) return fail(Result::Stopped);
  if (!log.SyncAndName(logPath)) {
    const IoFailure failure = LastIoFailure(logPath);
    // EEXIST means something took the log's name while the import ran.
    return fail(failure.errorNumber == EEXIST ? Result::LogExists : Result::LogUnwritable, failure);
  }
  return outcome;
}

}  // namespace kvt
