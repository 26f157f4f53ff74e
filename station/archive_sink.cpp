#include "station/archive_sink.h"

namespace kvt {
namespace {

// How often the records received go into the archive for good.
constexpr std::chrono::seconds kCommitInterval{1};

}  // namespace

ArchiveSink::ArchiveSink(ArchiveStore& store, std::string station, std::string source)
    : writer_(store, std::move(station), std::move(source)) {}

void ArchiveSink::RecordReceived(int slot, const Payload& payload, std::string_view timestamp) {
  Tell(writer_.Record(slot, payload, timestamp));
}

void ArchiveSink::Stepped(Clock::time_point now) {
  if (lastCommit_ && now - *lastCommit_ < kCommitInterval) return;
  Commit(now);
}

void ArchiveSink::Close() { Commit(Clock::now()); }

std::vector<std::string> ArchiveSink::TakeNews() { return std::exchange(news_, {}); }

void ArchiveSink::Commit(Clock::time_point now) {
  if (!writer_.Pending()) return;
  lastCommit_ = now;
  Tell(writer_.Commit());
}

void ArchiveSink::Tell(const std::string& failure) {
  if (!failure.empty() && failure != toldFailure_) news_.push_back(failure);
  toldFailure_ = failure;
}

}  // namespace kvt
