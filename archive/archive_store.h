#pragma once
// The mission archive: every telemetry frame any station heard, in one
// SQLite file (WAL, schema versioned through PRAGMA user_version).
//
// A record is one telemetry frame: its reception time (UTC, ms) and its 18
// payload bytes, with the receptions that brought it (station, source,
// offset in the source). Identical frame bytes heard within 2 s are one
// record, kept at the earliest time heard. A reception is unique by its
// record, station, source and offset, so adding the same log, export or
// pass again changes nothing. Frames without a readable time are kept too,
// one record per reception, off the timeline.
//
// Every change goes through a Batch: one transaction, so a failure (a full
// disk, a second writer, a signal) leaves the archive as it was before it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bucket_stats.h"
#include "decoder/telemetry_record.h"

namespace kvt {

struct StoreConnection;

// $XDG_DATA_HOME/zevorin-kvt/archive.sqlite, ~/.local/share/zevorin-kvt/archive.sqlite
// when XDG_DATA_HOME is unset or empty. Empty when neither it nor HOME is set.
std::string DefaultArchivePath();

// Records closer than this form one pass.
inline constexpr std::int64_t kPassGapMs = 15 * 60'000;

// The AX.25 frame of a telemetry payload with the header our station and
// the usual modems give it (what a log's telemetry record stands for).
std::vector<std::uint8_t> UsualTelemetryAx25(const Payload& payload);

// One frame as a station received it.
struct Reception {
  std::optional<std::int64_t> timeMs;  // milliseconds since 1970-01-01 UTC; none when unreadable
  std::vector<std::uint8_t> ax25;      // the AX.25 frame without KISS framing and check sequence
  std::string station;                 // call sign or comment of our station, the observer of an import
  std::string source;                  // "log PATH", "live HOST:PORT", "export PATH", "database URL"
  std::int64_t offset = 0;             // where in the source: byte offset in a log, frame number, id
};

// What became of one reception.
enum class AddOutcome {
  NewRecord,     // a record of its own
  NewReception,  // another station (or source) of a record already there
  Known,         // this very reception is there already: nothing changed
  NotTelemetry,  // not a telemetry frame: not kept
};

struct AddCounts {
  std::uint64_t newRecords = 0;
  std::uint64_t newReceptions = 0;  // to records already there
  std::uint64_t known = 0;
  std::uint64_t notTelemetry = 0;
  void Count(AddOutcome outcome);
};

// A record as the archive gives it back.
struct ArchivedRecord {
  std::optional<std::int64_t> timeMs;  // none for a record off the timeline
  Payload payload{};
  std::vector<std::string> stations;  // each station once, by name; none when no station was named
  // Among the records of the same millisecond, this one's number in the order
  // they came: 0 for the first. With the time, it tells records apart.
  std::uint32_t numberInMs = 0;

  // Values, EDAC and status as the decoder gives them (FillRecord); the timestamp text is empty.
  TelemetryRecord Telemetry() const;
  // Adds a station that heard the record, unless it is there already. A
  // reception without a station (an export line naming no observer) adds none.
  void AddStation(std::string_view name);
};

// [fromMs, toMs); either end open when not given.
struct TimeRange {
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;
  // Of the records of millisecond fromMs, those from this number on (a
  // reader that goes on where it stopped inside a millisecond); records only.
  std::uint32_t fromNumberInMs = 0;
};

struct ArchiveStats {
  std::uint64_t records = 0;             // on the timeline and off it
  std::uint64_t recordsWithoutTime = 0;
  std::uint64_t receptions = 0;
  std::uint64_t stations = 0;
  std::uint64_t passes = 0;              // records closer than 15 minutes form one
  std::optional<std::int64_t> firstMs;   // of the records with a time
  std::optional<std::int64_t> lastMs;
  std::uint64_t fileBytes = 0;           // the database file and its write-ahead log
};

// A two-line element set as the archive keeps it: a satellite's orbit from
// its epoch on (orbit/element_set.h reads the lines). One per satellite and
// epoch (to the millisecond).
struct StoredElementSet {
  long norad = 0;
  std::int64_t epochMs = 0;
  std::string name;  // the name line, empty without one
  std::string line1;
  std::string line2;
};

enum class OpenMode {
  ReadWrite,  // created (with its folder) when missing; brought to the current schema
  ReadOnly,   // must exist; never changed
};

class ArchiveStore;

// The archive, or a message for the user that says what is wrong with the
// file (not an archive, damaged, newer schema, read-only, locked). A file
// refused is left exactly as it was.
struct OpenedArchive {
  std::unique_ptr<ArchiveStore> store;
  std::string error;
};

class ArchiveStore {
 public:
  static OpenedArchive Open(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
  ~ArchiveStore();
  ArchiveStore(const ArchiveStore&) = delete;
  ArchiveStore& operator=(const ArchiveStore&) = delete;

  const std::string& Path() const;

  // One transaction. Rolled back when destroyed without a successful
  // Commit(). Only one batch at a time per store; a second writer (another
  // process) waits up to a few seconds, then the batch fails with a message.
  class Batch {
   public:
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    Batch(Batch&&) noexcept;

    // An empty message when it went well; after a failure the batch is
    // spent: every later call fails and nothing of it is written.
    std::string Add(const Reception& reception, AddOutcome* outcome = nullptr);
    // A record decoded from a reception of ours, kept as a frame of the usual
    // header with this payload is: `reception.ax25` is not looked at.
    std::string Add(const Reception& reception, const Payload& payload, AddOutcome* outcome = nullptr);
    std::string SetState(std::string_view key, std::string_view value);
    // Keeps an element set; `added` false when one of its satellite and epoch is there already.
    std::string AddElementSet(const StoredElementSet& set, bool* added = nullptr);
    // Makes every change of the batch durable at once.
    std::string Commit();

    const AddCounts& Counts() const;

   private:
    friend class ArchiveStore;
    struct Impl;
    explicit Batch(std::unique_ptr<Impl> impl);
    // `stored`: what the archive keeps of the frame (stored_frame.h); empty for a frame that is no telemetry.
    std::string AddStored(const Reception& reception, std::span<const std::uint8_t> stored, AddOutcome* outcome);
    std::unique_ptr<Impl> impl_;
  };

  // Begins a batch; a message in `error` (and an empty batch) when the
  // archive cannot be written.
  Batch Begin(std::string& error);

  // Per-key state of the programs that feed or read the archive (what was
  // pushed to which server, how far a sync got), as of the last commit.
  std::optional<std::string> State(std::string_view key, std::string* error = nullptr);

  // The element sets of a satellite (every satellite when none is given), by
  // satellite and epoch.
  std::string ElementSets(std::optional<long> norad, std::vector<StoredElementSet>& sets);

  // Records in time order over `range`; then, when `withoutTime`, the records
  // off the timeline. `visit` returns false to stop. An empty message when
  // it went well.
  std::string ForEachRecord(const TimeRange& range, bool withoutTime,
                            const std::function<bool(const ArchivedRecord&)>& visit);

  // The records over `range` (on the timeline) reduced to at most `spans`
  // stretches of equal length, in time order, each with its count, first and
  // last time and per channel min, max and sum: what a chart of `spans`
  // pixels needs. Read from the stored minute, hour and day sums wherever
  // they fit, so the time taken follows `spans`, not the archive's size. An
  // open end of the range is the first or last record's time. Stretches
  // without records are skipped.
  std::string ForEachSpan(const TimeRange& range, int spans, const std::function<bool(const BucketStats&)>& visit);
  // Keeps the sums read in memory, for a reader that asks for spans again
  // and again (a chart zoomed and panned): a step then reads from memory,
  // not from the file. Hours and days whole (some MB for a mission of years),
  // minutes around the range last asked for; dropped when the archive changes.
  void KeepSumsInMemory(bool keep);
  // How many records lie in `range` (on the timeline), read the same way.
  std::string CountRecords(const TimeRange& range, std::uint64_t& count);

  std::string Stats(ArchiveStats& stats);

  // The stored minute sums over `range` in time order: each minute that
  // holds records, with its count, first and last time. Gaps of 15 minutes
  // and more lie between them, so passes follow from these alone.
  std::string ForEachMinute(const TimeRange& range, const std::function<bool(const BucketStats&)>& visit);
  // Every station that heard a record in `range` (on the timeline), each
  // once, in the order of their names.
  std::string StationsIn(const TimeRange& range, std::vector<std::string>& stations);
  // A number that changes whenever another connection (this program's or
  // another's) has committed to the archive since the last call: a cheap
  // way to notice new records.
  std::string DataVersion(std::int64_t& version);

 private:
  explicit ArchiveStore(std::unique_ptr<StoreConnection> connection);
  std::unique_ptr<StoreConnection> connection_;
};

}  // namespace kvt
