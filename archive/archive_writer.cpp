#include "archive/archive_writer.h"

#include <algorithm>

namespace kvt {

ArchiveWriter::ArchiveWriter(ArchiveStore& store, std::string station, std::string source) : store_(store) {
  reception_.station = std::move(station);
  reception_.source = std::move(source);
  reception_.ax25 = UsualTelemetryAx25(Payload{});
}

std::string ArchiveWriter::Record(int slot, const Payload& payload, std::string_view timestamp) {
  if (!batch_) {
    std::string error;
    ArchiveStore::Batch batch = store_.Begin(error);
    if (!error.empty()) return error;
    batch_.emplace(std::move(batch));
  }
  reception_.timeMs = times_.Read(timestamp);
  reception_.offset = slot;
  std::copy(payload.begin(), payload.end(), reception_.ax25.end() - kPayloadSize);
  std::string error = batch_->Add(reception_);
  if (!error.empty()) batch_.reset();
  return error;
}

std::string ArchiveWriter::Commit() {
  if (!batch_) return {};
  std::string error = batch_->Commit();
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
