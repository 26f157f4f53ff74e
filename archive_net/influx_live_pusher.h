#pragma once
// --influx URL on --live: each telemetry frame goes into a queue on disk as
// it comes (the share queue's kind of folder, see share/share_queue.h), and
// one worker thread posts what waits there to InfluxDB once a second, as one
// batch of line protocol. The receive loop never waits for the network, and
// frames the server cannot take yet wait on disk, even across a restart.
//
// Each URL (without credentials) has a queue of its own, a folder named by
// a hash of it with a file "url" that names it: frames queued for one server
// or database never go to another. Frames of one millisecond are numbered in
// the order they came, so each is a point of its own (see
// archive/influx_line.h); the station is the name as the archive keeps it.
//
// Answers: 2xx taken; lines refused for good (400, 413, 422) are left out
// of the batch one by one (see influx_batch.h), counted as dropped and told
// once per status, while the rest goes; anything else (no answer, 5xx, a
// token or a database the server does not know yet) keeps the batch and
// tries again after a delay that doubles up to a ceiling.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "archive_net/influx_batch.h"
#include "archive_net/influx_writer.h"
#include "decoder/telemetry_record.h"
#include "share/share_queue.h"

namespace kvt {

// "$XDG_DATA_HOME/zevorin-kvt/influx-queue", beside the share queue, which
// holds a queue per URL; empty without a home.
std::string DefaultInfluxQueueFolder();

// The queue of one URL (InfluxTarget::shownUrl) in `queuesFolder`.
std::string InfluxQueueOf(const std::string& queuesFolder, const std::string& shownUrl);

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
  std::uint64_t dropped = 0;  // frames the server refused for good, or at a time it cannot hold
};

// A frame in the queue: "time=<ms>&number=<n>&payload=<36 hex digits>&station=<form-encoded>",
// n its number among the frames of its millisecond (earlier versions wrote none: 0).
std::string LiveFrameEntry(std::int64_t receivedMs, std::uint32_t numberInMs, const Payload& payload,
                           std::string_view station);

class InfluxLivePusher {
 public:
  // Opens (and locks) the target's queue in `queuesFolder` and starts
  // sending what waits there. Throws ShareQueueError for the folder, also
  // when another running program pushes through the same queue.
  InfluxLivePusher(InfluxTarget target, std::string station, const std::string& queuesFolder,
                   LivePushOptions options = {});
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
  // With mutex_ held: `lines` of the `frames` at the queue's front were
  // posted; `unplaced` of them had a time InfluxDB cannot hold.
  void Settle(const BatchWrite& write, std::size_t frames, std::size_t lines, std::size_t unplaced);
  void DropUnplaced(std::size_t frames);                   // with mutex_ held
  void RemoveFront(std::size_t frames);                    // with mutex_ held
  void TellRefusal(long status, const std::string& text);  // with mutex_ held; once per status

  InfluxWriter writer_;
  const std::string station_;
  const LivePushOptions options_;

  mutable std::mutex mutex_;  // guards everything below but worker_
  std::condition_variable wake_;
  ShareQueue queue_;
  LivePushCounts counts_;
  std::map<std::int64_t, std::uint32_t> nextNumber_;  // of the last milliseconds frames came in
  std::vector<std::string> messages_;
  // A refusal for good is told once per status (0: a time InfluxDB cannot hold, -1: a millisecond too full).
  std::set<long> toldRefusals_;
  std::string toldTrouble_;      // the passing trouble last told; empty while all is well
  std::chrono::milliseconds retryDelay_;
  std::atomic<bool> stopping_{false};            // set with mutex_ held
  std::atomic<std::int64_t> stopBy_{INT64_MAX};  // steady-clock ms: requests end then

  std::thread worker_;  // last: starts when everything above exists
};

}  // namespace kvt
