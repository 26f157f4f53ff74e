/*
 * Feeds one source's decoded records into store batches. Record opens a batch when none is open
 * and parks records while Begin fails. Commit replays the parked records, commits, and adds the
 * batch's counts to the running totals. A failed Add drops the batch, so the next Record begins a
 * new one.
 */
#include "archive/archive_writer.h"

namespace kvt {

ArchiveWriter::ArchiveWriter(ArchiveStore& store, std::string station, std::string source) : store_(store) {
  reception_.station = std::move(station);
  reception_.source = std::move(source);
}

std::string ArchiveWriter::BeginBatch() {
  if (batch_) return {};
  std::string error;
  ArchiveStore::Batch batch = store_.Begin(error);
  if (!error.empty()) return error;
  batch_.emplace(std::move(batch));
  // The records that waited for the archive go first.
  for (const WaitingRecord& record : waiting_) {
    if (error = Add(record.slot, record.payload, record.timeMs); !error.empty()) break;
  }
  waiting_.clear();
  return error;
}

std::string ArchiveWriter::Add(int slot, const Payload& payload, std::optional<std::int64_t> timeMs) {
  // Station and source stay as the constructor set them; only the time and offset change per
  // record.
  reception_.timeMs = timeMs;
  reception_.offset = slot;
  std::string error = batch_->Add(reception_, payload);
  // A failed batch is spent, since every later call on it fails, so it is dropped here.
  if (!error.empty()) batch_.reset();
  return error;
}

std::string ArchiveWriter::Record(int slot, const Payload& payload, std::string_view timestamp) {
  const std::optional<std::int64_t> timeMs = times_.Read(timestamp);
  if (!batch_) {
    if (std::string error = BeginBatch(); !error.empty()) {
      // Past kMaxWaiting, records are not parked, but the error is still returned.
      if (!batch_ && waiting_.size() < kMaxWaiting) waiting_.push_back({slot, payload, timeMs});
      return error;
    }
  }
  return Add(slot, payload, timeMs);
}

std::string ArchiveWriter::Commit() {
  // Parked records need a batch of their own for this Commit to make them durable.
  if (!batch_ && !waiting_.empty()) {
    if (std::string error = BeginBatch(); !error.empty()) return error;
  }
  if (!batch_) return {};
  std::string error = batch_->Commit();
  // Only a successful commit adds to the totals, so the totals count only what reached the
  // archive.
  if (error.empty()) {
    const AddCounts& added = batch_->Counts();
    counts_.newRecords += added.newRecords;
    counts_.newReceptions += added.newReceptions;
    counts_.known += added.known;
    counts_.notTelemetry += added.notTelemetry;
  }
  batch_.reset();
  return error;
}

}  // namespace kvt
