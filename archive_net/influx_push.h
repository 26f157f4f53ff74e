#pragma once
// `push URL`: the archive's records to InfluxDB, in batches, in time order.
// What was pushed is remembered in the archive per URL (without credentials)
// as the time of the newest record the server took, so the next push sends
// only records newer than that. A batch is marked as pushed only once the
// server took it: a refusal marks nothing of it.

#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive_store.h"
#include "archive_net/influx_writer.h"

namespace kvt {

struct PushOptions {
  bool all = false;                // every record again, whatever was pushed before
  std::size_t batchLines = 5'000;  // a batch ends at the first new time after this many lines
  std::function<bool()> stopRequested;
};

struct PushResult {
  enum class Outcome { Pushed, Refused, Unreachable, ArchiveFailed, Stopped };
  Outcome outcome = Outcome::Pushed;
  std::uint64_t records = 0;  // taken by the server
  std::uint64_t lines = 0;
  std::uint64_t batches = 0;
  std::string message;  // for the user: what went wrong, or what was pushed
};

// The state key of a target: "influx push <URL without credentials>".
std::string PushStateKey(const InfluxTarget& target);

PushResult PushRecords(ArchiveStore& store, InfluxWriter& writer, const PushOptions& options);

}  // namespace kvt
