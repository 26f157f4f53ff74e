#pragma once
// Records of one source (a log, a live reception) as the load
// decodes them, added to the archive in batches: everything up to the last
// Commit() is in the archive for good; a failure or a crash loses at most
// the batch since.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"
#include "archive/source_name.h"
#include "decoder/station_log.h"

namespace kvt {

class ArchiveWriter {
 public:
  // `source` as the archive keeps it ("log /home/me/pass1.kss", "live localhost:8001").
  ArchiveWriter(ArchiveStore& store, std::string station, std::string source);

  // A record of the pass, numbered `slot` in its log (the reception's place in
  // the source), under the timestamp text current when it came. A message
  // when the archive could not take it: when it could not begin a batch
  // (another program writes to it), the record waits and the next Record or
  // Commit tries again; when the batch failed, its records are lost.
  std::string Record(int slot, const Payload& payload, std::string_view timestamp);

  // Makes the batch durable (the records waiting included); the next record
  // starts a new one.
  std::string Commit();
  bool Pending() const { return batch_.has_value() || !waiting_.empty(); }

  // Every record of the batches committed so far.
  const AddCounts& Counts() const { return counts_; }

 private:
  ArchiveStore& store_;
  Reception reception_;
  ReceptionTimeReader times_;
  std::string Add(int slot, const Payload& payload, std::optional<std::int64_t> timeMs);
  std::string BeginBatch();

  struct WaitingRecord {
    int slot;
    Payload payload;
    std::optional<std::int64_t> timeMs;
  };
  // At most this many records wait for the archive; more are dropped.
  static constexpr std::size_t kMaxWaiting = 100'000;

  std::optional<ArchiveStore::Batch> batch_;
  std::vector<WaitingRecord> waiting_;
  AddCounts counts_;
};

}  // namespace kvt
