#include "reports/report_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "reports/report_text.h"

namespace kvt {
namespace {

struct OpenedReport {
  UniqueFd fd;
  bool created = false;  // by this load: removed again if the other file fails
};

struct Refused {
  ReportRefusal refusal;
};

// Opens a report file for writing without emptying it: never through a
// symbolic link (a dangling one included), never blocking on a FIFO, and
// only when no other load holds its lock.
std::variant<OpenedReport, Refused, IoFailure> OpenReport(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  OpenedReport opened;
  opened.fd = UniqueFd(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
  opened.created = opened.fd.Valid();
  if (!opened.fd && errno == EEXIST) opened.fd = UniqueFd(::open(path.c_str(), kFlags));
  if (!opened.fd) {
    if (errno == ELOOP) return Refused{ReportRefusal::Link};
    return LastIoFailure(path);
  }
  if (::flock(opened.fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Refused{ReportRefusal::Locked};
    return LastIoFailure(path);
  }
  // Writes may block from here on, as writes to any file do.
  const int flags = ::fcntl(opened.fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(opened.fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return LastIoFailure(path);
  return opened;
}

// Empties a regular file; devices and pipes have nothing to empty.
std::optional<IoFailure> Empty(const OpenedReport& report, const std::string& path) {
  struct stat info {};
  if (::fstat(report.fd.Get(), &info) != 0) return LastIoFailure(path);
  if (S_ISREG(info.st_mode) && ::ftruncate(report.fd.Get(), 0) != 0) return LastIoFailure(path);
  return std::nullopt;
}

}  // namespace

std::string RefusalText(ReportRefusal refusal, const std::string& path) {
  switch (refusal) {
    case ReportRefusal::None: return {};
    case ReportRefusal::SameAsLog: return "a report file would be the log itself (" + path + ")";
    case ReportRefusal::SameAsInput: return "a report file would be a file this run reads (" + path + ")";
    case ReportRefusal::Link: return path + " is a symbolic link, which reports are never written through";
    case ReportRefusal::Locked: return path + " is being written by another load";
  }
  return {};
}

ReportWriter::ReportWriter() = default;

ReportWriter::~ReportWriter() { Finish(); }

ReportStart ReportWriter::Start(const ReportPaths& paths) {
  Finish();
  ReportStart start;
  const std::string* const names[] = {&paths.ReportPath, &paths.CsvPath};
  OpenedReport opened[2];
  for (int i = 0; i < 2; ++i) {
    auto result = OpenReport(*names[i]);
    if (auto* ok = std::get_if<OpenedReport>(&result)) {
      opened[i] = std::move(*ok);
      continue;
    }
    if (auto* refused = std::get_if<Refused>(&result)) {
      start.refusal = refused->refusal;
      start.refusedPath = *names[i];
    } else {
      start.failure = std::get<IoFailure>(result);
    }
    // Nothing of ours may stay behind: a file this load created goes again.
    for (int k = 0; k < i; ++k) {
      if (opened[k].created) ::unlink(names[k]->c_str());
    }
    return start;
  }

  for (int i = 0; i < 2; ++i) {
    if (auto failure = Empty(opened[i], *names[i])) {
      start.failure = failure;
      return start;
    }
  }
  report_ = File{std::move(opened[0].fd), paths.ReportPath, {}};
  csv_ = File{std::move(opened[1].fd), paths.CsvPath, {}};
  report_.text.Reserve(kChunkRoom);
  csv_.text.Reserve(kChunkRoom);
  report_.text.Append(ReportHeader());
  csv_.text.Append(CsvHeader());
  writer_ = std::make_unique<BackgroundWriter>();
  open_ = true;
  start.failure = Flush();
  return start;
}

std::optional<IoFailure> ReportWriter::HandOver() {
  for (File* file : {&report_, &csv_}) {
    if (file->text.Empty()) continue;
    writer_->Queue(file->fd.Get(), file->path, std::move(file->text));
    file->text = writer_->Spare();
    // Room for a whole piece at once: growing by doubling would copy the
    // text and touch new memory for every piece.
    file->text.Reserve(kChunkRoom);
  }
  return Fail(writer_->TakeFailure());
}

std::optional<IoFailure> ReportWriter::Flush() {
  if (!open_) return std::nullopt;
  if (auto failure = HandOver()) return failure;
  return Fail(writer_->Wait());
}

std::optional<IoFailure> ReportWriter::Fail(std::optional<IoFailure> failure) {
  if (failure) Close();
  return failure;
}

void ReportWriter::Close() {
  open_ = false;
  // The thread may still be writing to the files: it finishes first.
  if (writer_) writer_->Wait();
  writer_.reset();
  report_ = File{};
  csv_ = File{};
}

std::optional<IoFailure> ReportWriter::Finish() {
  if (!open_) return std::nullopt;
  std::optional<IoFailure> failure = Flush();
  if (!open_) return failure;  // the flush failed and closed them
  open_ = false;
  writer_.reset();
  for (File* file : {&report_, &csv_}) {
    if (file->fd.Reset() != 0 && !failure) failure = LastIoFailure(file->path);
  }
  report_ = File{};
  csv_ = File{};
  return failure;
}

}  // namespace kvt
