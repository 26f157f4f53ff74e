#pragma once
// `push URL`: the archive's records to InfluxDB, in batches, in time order.
// What was pushed is remembered in the archive per URL (without credentials)
// as the time and number within its millisecond of the last record of the
// last batch done, so the next push sends only the records after it. A batch
// is done once the server took each of its lines or refused it for good (see
// influx_batch.h): lines refused for good are counted, named and not sent
// again. Any other failure marks nothing of the batch.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive_net/influx_writer.h"

namespace kvt {

struct PushOptions {
  bool all = false;                // every record again, whatever was pushed before
  std::size_t batchLines = 5'000;  // a batch ends after the record that reaches this many lines
  std::function<bool()> stopRequested;
};

struct PushResult {
  enum class Outcome { Pushed, Refused, Unreachable, ArchiveFailed, Stopped };
  Outcome outcome = Outcome::Pushed;
  std::uint64_t records = 0;  // with at least one line the server took
  std::uint64_t lines = 0;    // taken by the server: the points it holds
  std::uint64_t batches = 0;
  std::uint64_t refusedLines = 0;      // refused for good, by the server or for a time it cannot hold
  std::vector<std::string> refusals;   // the first few of them: "<time> <station>: <why>"
  std::string message;  // for the user: what went wrong, or what was pushed
};

// How many refused lines a push names; the others are counted.
inline constexpr std::size_t kNamedRefusals = 5;

// The state key of a target: "influx push <URL without credentials>".
std::string PushStateKey(const InfluxTarget& target);

PushResult PushRecords(ArchiveStore& store, InfluxWriter& writer, const PushOptions& options);

}  // namespace kvt
