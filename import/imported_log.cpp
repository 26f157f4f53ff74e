#include "import/imported_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string_view>

#include "decoder/station_log.h"
#include "import/api_export.h"
#include "import/export_source.h"
#include "import/temporary_file.h"

namespace kvt {
namespace {

// The log goes to disk in pieces of about this size.
constexpr std::size_t kLogPiece = 1024 * 1024;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The distinct observers, up to kMaxStationsCounted.
class StationCount {
 public:
  void Add(const std::string& observer) {
    if (!observer.empty() && names_.size() <= kMaxStationsCounted) names_.insert(observer);
  }
  std::uint64_t Count() const { return names_.size(); }

 private:
  std::set<std::string> names_;
};

// Reads the export into the sorter: lines or the API's JSON, by its first
// byte that is not blank.
struct ReadResult {
  FrameExport contents;
  std::optional<IoFailure> failure;  // reading, or a run of the sorter
};

ReadResult ReadInto(ExportSource& source, FrameSorter& sorter) {
  ReadResult read;
  StationCount stations;
  const auto keep = [&](ExportFrame&& frame) {
    if (read.failure) return;
    stations.Add(frame.observer);
    read.failure = sorter.Add(std::move(frame));
  };

  // Up to the first byte that is not blank.
  std::string start;
  std::span<const std::uint8_t> piece;
  std::optional<bool> json;
  while (!json) {
    piece = source.Read();
    if (piece.empty()) break;
    start.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    json = LooksLikeApiJson(start);
  }
  if (json.value_or(false)) {
    bool startGiven = false;
    const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
      if (!startGiven) {
        startGiven = true;
        return {reinterpret_cast<const std::uint8_t*>(start.data()), start.size()};
      }
      return read.failure ? std::span<const std::uint8_t>{} : source.Read();
    };
    read.contents = ReadApiExport(supply, keep);
  } else {
    FrameExportReader reader;
    const auto feed = [&](std::span<const std::uint8_t> bytes) {
      reader.Feed(bytes);
      for (ExportFrame& frame : reader.TakeFrames()) keep(std::move(frame));
    };
    feed({reinterpret_cast<const std::uint8_t*>(start.data()), start.size()});
    std::string().swap(start);
    while (json.has_value() && !read.failure && !(piece = source.Read()).empty()) feed(piece);
    read.contents = reader.FinishReading();
    for (ExportFrame& frame : read.contents.frames) keep(std::move(frame));
    read.contents.frames.clear();
  }
  read.contents.stations = stations.Count();
  if (!read.failure && source.Failure()) read.failure = source.Failure();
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
    return fail(read.failure->path == exportPath ? Result::ExportUnreadable : Result::LogUnwritable, read.failure);
  }
  outcome.contents = std::move(read.contents);
  outcome.exportRead = true;
  if (sorter.Count() == 0) return fail(Result::NoFrame);

  TemporaryFile log;
  if (!log.Create(logPath)) return fail(Result::LogUnwritable, LastIoFailure(logPath));
  ReceptionMerge merge(settings.mergeWindowMs);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * kLogPiece);
  bool writeFailed = false;
  bool stoppedWhileWriting = false;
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
  if (drained) return fail(Result::LogUnwritable, drained);
  if (stoppedWhileWriting) return fail(Result::Stopped);
  if (writeFailed || !WriteAll(log.Fd(), bytes)) return fail(Result::LogUnwritable, LastIoFailure(logPath));
  outcome.contents.duplicates = merge.Merged();
  if (stopped()) return fail(Result::Stopped);
  if (!log.SyncAndName(logPath)) {
    const IoFailure failure = LastIoFailure(logPath);
    return fail(failure.errorNumber == EEXIST ? Result::LogExists : Result::LogUnwritable, failure);
  }
  return outcome;
}

}  // namespace kvt
