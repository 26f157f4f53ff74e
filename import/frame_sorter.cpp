/*
 * Collects frames in memory until their estimated cost reaches the budget, then sorts them and
 * appends them as one run to a single shared temporary file, noting each run's offset and length.
 * Drain hands frames out directly when no run was written. Otherwise it writes the remainder as a
 * last run and merges all runs through one RunReader per run, each refilling a fixed 64 KiB buffer
 * with pread. Add comes before Drain, and Drain consumes the entries it hands out.
 */
#include "import/frame_sorter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <queue>

namespace kvt {
namespace {

// What an entry costs beside its bytes: the entry and the heap's bookkeeping.
constexpr std::size_t kEntryOverhead = 64;
// A run's frame on disk: time, order, length, then the bytes.
constexpr std::size_t kRecordHeader = 8 + 8 + 2;
// Each run is read back in pieces of this size.
constexpr std::size_t kRunPiece = 64 * 1024;

// Little-endian: value 0x0102 in 2 bytes appends 0x02 then 0x01.
void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetNumber(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

// Reads one run back, frame by frame.
class FrameSorter::RunReader {
 public:
  RunReader(int fd, Run run) : fd_(fd), next_(run.offset), end_(run.offset + run.size) {}

  // The next frame into `entry`; false at the end of the run or on a failure (errno set).
  bool Next(Entry& entry, bool& failed) {
    // A false here with `failed` unset is the normal end of the run.
    if (!Have(kRecordHeader, failed)) return false;
    const std::uint8_t* p = buffer_.data() + at_;
    entry.receivedMs = static_cast<std::int64_t>(GetNumber(p, 8));
    entry.order = GetNumber(p + 8, 8);
    // A record is 18 header bytes then the frame, so a 20-byte frame occupies 38 bytes of the run.
    const std::size_t size = static_cast<std::size_t>(GetNumber(p + 16, 2));
    at_ += kRecordHeader;
    // The header promised bytes the run does not hold, so the run counts as damaged, not ended.
    if (!Have(size, failed)) {
      failed = true;
      errno = EIO;
      return false;
    }
    entry.ax25.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(at_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return true;
  }

 private:
  // At least `size` bytes in the buffer from at_.
  bool Have(std::size_t size, bool& failed) {
    if (filled_ - at_ >= size) return true;
    // The unread tail moves to the front so the refill can use the whole buffer. A request is at
    // most 65535 bytes, so it always fits once compacted.
    std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
    filled_ -= at_;
    at_ = 0;
    while (filled_ < size && next_ < end_) {
      // Stops at the run's end, so a refill never takes bytes of the next run.
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kRunPiece - filled_, end_ - next_));
      const ssize_t n = ::pread(fd_, buffer_.data() + filled_, want, static_cast<off_t>(next_));
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes before the run's end means the file is shorter than recorded, reported as EIO.
      if (n <= 0) {
        if (n == 0) errno = EIO;
        failed = true;
        return false;
      }
      filled_ += static_cast<std::size_t>(n);
      next_ += static_cast<std::uint64_t>(n);
    }
    // False without `failed` when the run ran out first.
    return filled_ >= size;
  }

  int fd_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::array<std::uint8_t, kRunPiece> buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
};

FrameSorter::FrameSorter(std::string logPath, std::size_t runBytes)
    : logPath_(std::move(logPath)), runBytes_(runBytes) {}

FrameSorter::~FrameSorter() = default;

std::optional<IoFailure> FrameSorter::Add(ExportFrame&& frame) {
  // With the default 16 MiB budget and 20-byte frames, each costs 84, so the 199,729th frame
  // (16,777,236 bytes) writes a run.
  entryBytes_ += kEntryOverhead + frame.ax25.size();
  // count_ is global across runs, so equal times keep arrival order in the merge as well.
  entries_.push_back({frame.receivedMs, count_++, std::move(frame.ax25)});
  if (entryBytes_ >= runBytes_) return WriteRun();
  return std::nullopt;
}

void FrameSorter::SortRun() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.receivedMs != b.receivedMs ? a.receivedMs < b.receivedMs : a.order < b.order;
  });
}

std::optional<IoFailure> FrameSorter::WriteRun() {
  if (entries_.empty()) return std::nullopt;
  // Created on the first run only; every run shares this file, back to back.
  if (!runFile_) {
    runFile_ = std::make_unique<TemporaryFile>();
    if (!runFile_->Create(logPath_)) return LastIoFailure(logPath_);
  }
  SortRun();
  std::vector<std::uint8_t> out;
  out.reserve(kRunPiece * 2);
  const Run run{runFileSize_, 0};
  std::uint64_t size = 0;
  for (const Entry& entry : entries_) {
    PutNumber(out, static_cast<std::uint64_t>(entry.receivedMs), 8);
    PutNumber(out, entry.order, 8);
    PutNumber(out, entry.ax25.size(), 2);
    out.insert(out.end(), entry.ax25.begin(), entry.ax25.end());
    // Flushes in roughly 64 KiB pieces, so an encoded run never sits whole in memory.
    if (out.size() >= kRunPiece) {
      if (!WriteAll(runFile_->Fd(), out)) return LastIoFailure(logPath_);
      size += out.size();
      out.clear();
    }
  }
  if (!WriteAll(runFile_->Fd(), out)) return LastIoFailure(logPath_);
  size += out.size();
  runs_.push_back({run.offset, size});
  runFileSize_ += size;
  entries_.clear();
  // Asks the vector to give back its capacity, since the budget counts only what it holds.
  entries_.shrink_to_fit();
  entryBytes_ = 0;
  return std::nullopt;
}

std::optional<IoFailure> FrameSorter::Drain(const std::function<bool(const ExportFrame&)>& take) {
  ExportFrame frame;
  // Everything fit the budget: sorted and handed out without touching the disk.
  if (runs_.empty()) {
    SortRun();
    for (Entry& entry : entries_) {
      frame.receivedMs = entry.receivedMs;
      frame.ax25 = std::move(entry.ax25);
      if (!take(frame)) break;
    }
    entries_.clear();
    return std::nullopt;
  }
  // Frames still in memory become the last run, so every frame is merged from disk.
  if (auto failure = WriteRun()) return failure;

  // The k-way merge: the head of each run in a heap, the earliest on top.
  std::vector<std::unique_ptr<RunReader>> readers;
  std::vector<Entry> heads(runs_.size());
  // Greater-than puts the earliest time, then the lowest order, on top of the priority_queue.
  const auto later = [&](std::size_t a, std::size_t b) {
    return heads[a].receivedMs != heads[b].receivedMs ? heads[a].receivedMs > heads[b].receivedMs
                                                      : heads[a].order > heads[b].order;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  bool failed = false;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    readers.push_back(std::make_unique<RunReader>(runFile_->Fd(), runs_[i]));
    if (readers[i]->Next(heads[i], failed)) heap.push(i);
    if (failed) return LastIoFailure(logPath_);
  }
  while (!heap.empty()) {
    const std::size_t i = heap.top();
    heap.pop();
    frame.receivedMs = heads[i].receivedMs;
    // The swap hands the bytes over without copying; Next then overwrites the head.
    frame.ax25.swap(heads[i].ax25);
    if (!take(frame)) return std::nullopt;
    // Refills from the same run, so the heap holds at most one entry per run.
    if (readers[i]->Next(heads[i], failed)) heap.push(i);
    if (failed) return LastIoFailure(logPath_);
  }
  return std::nullopt;
}

}  // namespace kvt
