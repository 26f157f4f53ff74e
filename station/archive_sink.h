#pragma once
// --archive on a live reception (and the window's Keep in Archive): the
// reception's records go into the mission archive off the receive path. A
// writer thread with a connection of its own to the archive takes them from
// a queue and commits about once a second, so a program that holds the
// archive's write lock never holds up reception, log or reports: the
// archive catches up. A batch the archive cannot take (another program
// writes, the disk is full) is kept and tried again, never dropped, up to a
// bound; the log holds those records all the same. Before this run's
// records, what the log held already goes in as the log: a run that was
// killed may have left its last second out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_store.h"
#include "decoder/station_log.h"
#include "station/reception_engine.h"

namespace kvt {

// The source a live reception's records are kept under: the modem and the
// run's start, "live localhost:8001 2024-03-09T07:05:03.250Z", since every
// run numbers its records from the start.
std::string LiveSourceName(const std::string& host, const std::string& port, std::int64_t startMs);

// What the sink tells the user.
struct ArchiveNews {
  enum class Kind {
    Trouble,    // records are not in the archive (yet), and why
    Recovered,  // records that were missing from it are in
    Closed,     // at the end, when all went in
  };
  Kind kind;
  std::string text;
};

class ArchiveSink : public ReceptionSink {
 public:
  struct Setup {
    std::string archivePath;
    std::string station;  // the comment
    std::string source;   // LiveSourceName
    std::string logPath;  // the log recorded into (empty: none); what it holds now goes in first
    // At most this many records wait for the archive; later ones are left to the log.
    std::size_t maxWaiting = 100'000;
  };

  explicit ArchiveSink(Setup setup);
  ~ArchiveSink() override;  // closes
  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;

  std::string_view Name() const override { return "archive"; }
  // Never waits for the archive.
  void RecordReceived(int slot, const Payload& payload, std::optional<std::int64_t> timeMs) override;
  // The last try of what waits (waiting a few seconds at most for another
  // program that writes), then what went in or did not is told. Once.
  void Close() override;
  std::vector<std::string> TakeNews() override;
  std::vector<ArchiveNews> TakeArchiveNews();

  // What the commits of this run added so far.
  AddCounts Counts() const;

 private:
  struct Queued {
    int slot;
    Payload payload;
    std::optional<std::int64_t> timeMs;
  };
  class Writer;

  void Work();
  void Tell(ArchiveNews::Kind kind, std::string text);

  const Setup setup_;
  const bool logHeldRecords_;  // the log held records before this run

  mutable std::mutex mutex_;  // guards what follows, up to the thread
  std::condition_variable wake_;
  std::vector<Queued> queue_;     // received, not yet taken by the writer
  std::size_t waiting_ = 0;       // received and not in the archive: the queue and the writer's batch
  std::uint64_t received_ = 0;
  std::uint64_t leftOut_ = 0;     // beyond the bound: only in the log
  AddCounts counts_;
  std::vector<ArchiveNews> news_;
  std::atomic<bool> closing_{false};  // also read by a long log's batch, which then gives up

  std::thread writer_;
};

}  // namespace kvt
