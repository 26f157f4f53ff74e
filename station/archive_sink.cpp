#include "station/archive_sink.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/utc_time.h"
#include "archive/log_archiving.h"
#include "live/host_port.h"

namespace kvt {
namespace {

// How often the records received go into the archive for good.
constexpr std::chrono::seconds kCommitInterval{1};

// The store's message ("PATH: reason; advice") without the advice, which is
// meant for a command run once: the writer keeps what failed and tries again.
std::string Reason(const std::string& failure, const std::string& archivePath) {
  const std::size_t from = failure.starts_with(archivePath + ": ") ? archivePath.size() + 2 : 0;
  return failure.substr(0, failure.find("; ", from));
}

std::string Records(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

}  // namespace

std::string LiveSourceName(const std::string& host, const std::string& port, std::int64_t startMs) {
  return "live " + ModemAddressText(host, port) + " " + IsoTime(startMs);
}

// The writer thread's own: its connection to the archive, the records it
// took from the queue and has not committed, and what it told.
class ArchiveSink::Writer {
 public:
  explicit Writer(ArchiveSink& sink) : sink_(sink), setup_(sink.setup_), earlierLogIn_(!sink.logHeldRecords_) {}

  // One round: the connection, what the log held before, the records taken.
  void Round(std::vector<Queued>&& taken, bool last) {
    batch_.insert(batch_.end(), taken.begin(), taken.end());
    if (Connected()) {
      if (!earlierLogIn_ && !last) AddEarlierLog();
      if (!batch_.empty()) Commit();
    }
    if (last) TellEnd();
  }

 private:
  bool Connected() {
    if (store_) return true;
    OpenedArchive opened = ArchiveStore::Open(setup_.archivePath);
    if (!opened.store) {
      Trouble(setup_.archivePath + ": " + opened.error);
      return false;
    }
    store_ = std::move(opened.store);
    return true;
  }

  // What the log held before this run, as the log itself: a run that was
  // killed may have left its last records out of the archive.
  void AddEarlierLog() {
    const LogArchiving archiving =
        ArchiveLog(*store_, setup_.station, setup_.logPath, [this] { return sink_.closing_.load(); });
    if (archiving.stopped) return;
    if (archiving.result == LoadResult::LogUnreadable) {
      earlierLogIn_ = true;  // nothing to try again
      const std::string failure =
          archiving.readFailure.empty() ? setup_.logPath + ": cannot be read" : archiving.readFailure;
      sink_.Tell(ArchiveNews::Kind::Trouble,
                 failure + "; what it held before this reception did not go into the archive");
      return;
    }
    if (!archiving.failure.empty()) {
      Trouble(archiving.failure);
      return;
    }
    earlierLogIn_ = true;
    const std::uint64_t missing = archiving.counts.newRecords + archiving.counts.newReceptions;
    if (missing > 0) {
      sink_.Tell(ArchiveNews::Kind::Recovered,
                 Records(missing) + " of " + setup_.logPath + " that the archive lacked went in first");
    }
  }

  void Commit() {
    std::string error;
    ArchiveStore::Batch batch = store_->Begin(error);
    Reception reception{std::nullopt, {}, setup_.station, setup_.source, 0};
    for (const Queued& record : batch_) {
      if (!error.empty()) break;
      reception.timeMs = record.timeMs;
      reception.offset = record.slot;
      error = batch.Add(reception, record.payload);
    }
    if (error.empty()) error = batch.Commit();
    if (!error.empty()) {
      Trouble(error);  // the batch is kept for the next round
      return;
    }
    {
      const std::lock_guard lock(sink_.mutex_);
      sink_.counts_.newRecords += batch.Counts().newRecords;
      sink_.counts_.newReceptions += batch.Counts().newReceptions;
      sink_.counts_.known += batch.Counts().known;
      sink_.waiting_ -= batch_.size();
    }
    committed_ += batch_.size();
    if (!lastTrouble_.empty()) {
      sink_.Tell(ArchiveNews::Kind::Recovered, "the archive takes records again: the " + Records(batch_.size()) +
                                                   " that waited are in");
      lastTrouble_.clear();
      toldTrouble_.clear();
    }
    batch_.clear();
  }

  // Told once, until the archive takes records again.
  void Trouble(const std::string& failure) {
    const std::string reason = Reason(failure, setup_.archivePath);
    if (reason == toldTrouble_) {
      lastTrouble_ = reason;
      return;
    }
    toldTrouble_ = lastTrouble_ = reason;
    sink_.Tell(ArchiveNews::Kind::Trouble, reason + "; the records wait, and go in once it takes them");
  }

  // Where records that are not in the archive can be found.
  std::string WhereTheyAre() const {
    if (setup_.logPath.empty()) return "; with no log recorded, they are lost to the archive";
    return "; they are in " + setup_.logPath + ", which puts them in when it is received into again or added (" +
           "zevorin-kvt-archive add " + setup_.logPath + ")";
  }

  void TellEnd() {
    std::uint64_t received = 0;
    {
      const std::lock_guard lock(sink_.mutex_);
      received = sink_.received_;
    }
    if (committed_ == received) {
      if (received > 0) {
        sink_.Tell(ArchiveNews::Kind::Closed, "all " + Records(received) + " of this reception are in the archive");
      }
    } else {
      const std::string why = lastTrouble_.empty() ? std::string() : " (" + lastTrouble_ + ")";
      sink_.Tell(ArchiveNews::Kind::Trouble, std::to_string(committed_) + " of " + Records(received) +
                                                 " of this reception are in the archive; " +
                                                 std::to_string(received - committed_) + " are not" + why +
                                                 WhereTheyAre());
    }
    if (!earlierLogIn_) {
      sink_.Tell(ArchiveNews::Kind::Trouble, "what " + setup_.logPath +
                                                 " held before this reception is not in the archive yet: it goes in "
                                                 "when the log is received into again or added");
    }
  }

  ArchiveSink& sink_;
  const Setup& setup_;
  std::unique_ptr<ArchiveStore> store_;
  std::vector<Queued> batch_;  // taken from the queue, not yet committed
  std::uint64_t committed_ = 0;
  bool earlierLogIn_;
  std::string toldTrouble_;  // the last trouble told
  std::string lastTrouble_;  // since the last commit that went in
};

namespace {

bool HoldsSomething(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::file_size(path, error) > 0 && !error;
}

}  // namespace

ArchiveSink::ArchiveSink(Setup setup)
    : setup_(std::move(setup)), logHeldRecords_(HoldsSomething(setup_.logPath)), writer_([this] { Work(); }) {}

ArchiveSink::~ArchiveSink() { Close(); }

void ArchiveSink::RecordReceived(int slot, const Payload& payload, std::optional<std::int64_t> timeMs) {
  const std::lock_guard lock(mutex_);
  ++received_;
  if (waiting_ >= setup_.maxWaiting) {
    if (leftOut_++ == 0) {
      news_.push_back({ArchiveNews::Kind::Trouble,
                       "more than " + Records(setup_.maxWaiting) +
                           " wait for the archive: later ones are left out of it" +
                           (setup_.logPath.empty() ? std::string() : " (they are in " + setup_.logPath + ")")});
    }
    return;
  }
  queue_.push_back({slot, payload, timeMs});
  ++waiting_;
}

void ArchiveSink::Work() {
  Writer writer(*this);
  // The first round at once: what the log held goes in before the first records come.
  for (bool first = true, last = false; !last; first = false) {
    std::vector<Queued> taken;
    {
      std::unique_lock lock(mutex_);
      if (!first) wake_.wait_for(lock, kCommitInterval, [this] { return closing_.load(); });
      taken.swap(queue_);
      last = closing_;
    }
    writer.Round(std::move(taken), last);
  }
}

void ArchiveSink::Close() {
  {
    const std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void ArchiveSink::Tell(ArchiveNews::Kind kind, std::string text) {
  const std::lock_guard lock(mutex_);
  news_.push_back({kind, std::move(text)});
}

std::vector<ArchiveNews> ArchiveSink::TakeArchiveNews() {
  const std::lock_guard lock(mutex_);
  return std::exchange(news_, {});
}

std::vector<std::string> ArchiveSink::TakeNews() {
  std::vector<std::string> texts;
  for (ArchiveNews& news : TakeArchiveNews()) texts.push_back(std::move(news.text));
  return texts;
}

AddCounts ArchiveSink::Counts() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

}  // namespace kvt
