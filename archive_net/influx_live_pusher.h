#pragma once
// --influx URL on --live: each telemetry frame goes into a queue on disk as
// it comes (the share queue's kind of folder, see share/share_queue.h), and
// one worker thread posts what waits there to InfluxDB once a second, as one
// batch of line protocol. The receive loop never waits for the network, and
// frames the server cannot take yet wait on disk, even across a restart.
//
// Answers: 2xx taken; 400 and 413 (lines the server can never take) drop
// the batch and are told once; anything else (no answer, 5xx, a token or a
// database the server does not know yet) keeps the batch and tries again
// after a delay that doubles up to a ceiling.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "archive_net/influx_writer.h"
#include "decoder/telemetry_record.h"
#include "share/share_queue.h"

namespace kvt {

// "$XDG_DATA_HOME/zevorin-kvt/influx-queue", beside the share queue; empty without a home.
std::string DefaultInfluxQueueFolder();

struct LivePushOptions {
  PostTimeouts timeouts;
  std::chrono::milliseconds batchInterval{1'000};
  std::size_t batchFrames = 5'000;
  std::chrono::milliseconds firstRetryDelay{2'000};
  std::chrono::milliseconds longestRetryDelay{60'000};
  std::chrono::milliseconds stopGrace{2'000};  // how long a stop waits for the server to take what waits
};

struct LivePushCounts {
  std::uint64_t pushed = 0;   // frames the server took
  std::uint64_t queued = 0;   // frames waiting on disk, those being sent included
  std::uint64_t dropped = 0;  // frames the server refused for good
};

// A frame in the queue: "time=<ms>&payload=<36 hex digits>&station=<form-encoded>".
std::string LiveFrameEntry(std::int64_t receivedMs, const Payload& payload, std::string_view station);

class InfluxLivePusher {
 public:
  // Opens (and locks) the queue folder and starts sending what waits there.
  // Throws ShareQueueError for the folder.
  InfluxLivePusher(InfluxTarget target, std::string station, std::string queueFolder, LivePushOptions options = {});
  // Stop().
  ~InfluxLivePusher();
  InfluxLivePusher(const InfluxLivePusher&) = delete;
  InfluxLivePusher& operator=(const InfluxLivePusher&) = delete;

  // The telemetry frame as the live receiver gives it (AX.25, no KISS
  // framing): stored on disk, then returns. false: it could not be stored
  // (a message says why).
  bool Submit(std::int64_t receivedMs, std::span<const std::uint8_t> ax25);

  // Gives the server stopGrace to take what waits, then ends a request under
  // way and returns; what was not taken stays on disk. Nothing is pushed after it.
  void Stop();

  // Thread-safe.
  LivePushCounts Counts() const;
  // Thread-safe: what happened since the last call, oldest first.
  std::vector<std::string> TakeMessages();

 private:
  void Work();
  void Settle(const InfluxWrite& write, std::size_t frames);  // with mutex_ held
  void RemoveFront(std::size_t frames);                       // with mutex_ held

  InfluxWriter writer_;
  const std::string station_;
  const LivePushOptions options_;

  mutable std::mutex mutex_;  // guards everything below but worker_
  std::condition_variable wake_;
  ShareQueue queue_;
  LivePushCounts counts_;
  std::vector<std::string> messages_;
  std::set<long> toldRefusals_;  // a refusal for good is told once per status
  std::string toldTrouble_;      // the passing trouble last told; empty while all is well
  std::chrono::milliseconds retryDelay_;
  std::atomic<bool> stopping_{false};            // set with mutex_ held
  std::atomic<std::int64_t> stopBy_{INT64_MAX};  // steady-clock ms: requests end then

  std::thread worker_;  // last: starts when everything above exists
};

}  // namespace kvt
