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
    return LastIoFailure(path, IoOperation::Create);
  }
  if (::flock(opened.fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Refused{ReportRefusal::Locked};
    return LastIoFailure(path, IoOperation::Create);
  }
  // Writes may block from here on, as writes to any file do.
  const int flags = ::fcntl(opened.fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(opened.fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return LastIoFailure(path, IoOperation::Create);
  return opened;
}

// Empties a regular file; devices and pipes have nothing to empty.
std::optional<IoFailure> Empty(const OpenedReport& report, const std::string& path) {
  struct stat info {};
  if (::fstat(report.fd.Get(), &info) != 0) return LastIoFailure(path, IoOperation::Create);
  if (S_ISREG(info.st_mode) && ::ftruncate(report.fd.Get(), 0) != 0) return LastIoFailure(path, IoOperation::Create);
  return std::nullopt;
}

// A ".part" file beside a report file whose lock this load holds: a ".part"
// found there is one a killed load left, and is replaced.
std::variant<UniqueFd, IoFailure> CreatePart(const std::string& partPath) {
  if (::unlink(partPath.c_str()) != 0 && errno != ENOENT) return LastIoFailure(partPath);
  UniqueFd fd(::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return LastIoFailure(partPath);
  return fd;
}

bool IsRegularFile(const UniqueFd& fd) {
  struct stat info {};
  return ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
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

ReportStart ReportWriter::Start(const ReportPaths& paths, ReportStaging staging) {
  Finish();
  ReportStart start;
  const std::string* const names[] = {&paths.reportPath, &paths.csvPath};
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

  File files[2];
  for (int i = 0; i < 2; ++i) {
    files[i].path = *names[i];
    // Devices and pipes have nothing to keep: they are written as they are.
    if (staging == ReportStaging::UntilPublished && IsRegularFile(opened[i].fd)) {
      files[i].partPath = *names[i] + ".part";
      auto part = CreatePart(files[i].partPath);
      if (auto* failure = std::get_if<IoFailure>(&part)) {
        start.failure = *failure;
        for (int k = 0; k < i; ++k) {
          if (!files[k].partPath.empty()) ::unlink(files[k].partPath.c_str());
        }
        for (int k = 0; k < 2; ++k) {
          if (opened[k].created) ::unlink(names[k]->c_str());
        }
        return start;
      }
      files[i].fd = std::move(std::get<UniqueFd>(part));
      files[i].held = std::move(opened[i].fd);
      files[i].createdReal = opened[i].created;
    } else {
      if (auto failure = Empty(opened[i], *names[i])) {
        start.failure = failure;
        return start;
      }
      files[i].fd = std::move(opened[i].fd);
    }
  }
  report_ = std::move(files[0]);
  csv_ = std::move(files[1]);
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

std::optional<IoFailure> ReportWriter::Publish() {
  if (!open_ || (report_.partPath.empty() && csv_.partPath.empty())) return std::nullopt;
  if (auto failure = Flush()) return failure;
  for (File* file : {&report_, &csv_}) {
    if (file->partPath.empty()) continue;
    if (::rename(file->partPath.c_str(), file->path.c_str()) != 0) return Fail(LastIoFailure(file->path));
    file->partPath.clear();
    file->held.Reset();  // the file it replaced
  }
  return std::nullopt;
}

void ReportWriter::Discard() {
  for (File* file : {&report_, &csv_}) {
    if (file->partPath.empty()) continue;
    ::unlink(file->partPath.c_str());
    if (file->createdReal) ::unlink(file->path.c_str());
  }
}

void ReportWriter::Close() {
  open_ = false;
  // The thread may still be writing to the files: it finishes first.
  if (writer_) writer_->Wait();
  writer_.reset();
  Discard();
  report_ = File{};
  csv_ = File{};
}

std::optional<IoFailure> ReportWriter::Finish() {
  if (!open_) return std::nullopt;
  if (!report_.partPath.empty() || !csv_.partPath.empty()) {
    Close();  // never published: the reports stay as they were
    return std::nullopt;
  }
  std::optional<IoFailure> failure = Flush();
  if (!open_) return failure;  // the flush failed and closed them
  open_ = false;
  writer_.reset();
  for (File* file : {&report_, &csv_}) {
    if (file->fd.Reset() != 0 && !failure) failure = LastIoFailure(file->path, IoOperation::Write);
  }
  report_ = File{};
  csv_ = File{};
  return failure;
}

}  // namespace kvt
