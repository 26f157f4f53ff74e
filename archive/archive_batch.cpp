// A batch: one transaction of receptions added to the archive, with the
// minute, hour and day sums of the records it adds.

#include <map>
#include <set>

#include "archive/archive_store.h"
#include "base/utc_time.h"
#include "archive/record_key.h"
#include "archive/record_window.h"
#include "archive/store_connection.h"
#include "archive/stored_frame.h"
#include "base/station_name.h"
#include "decoder/frame_classification.h"

namespace kvt {
namespace {

constexpr std::int64_t kSameFrameMs = 2000;  // identical frames closer than this are one
// What AddTimed returns when a millisecond holds all the records it can (no SQLite code).
constexpr int kMillisecondFull = -1;
// Buckets waiting in memory before they are written, within a batch.
constexpr std::size_t kPendingBuckets = 4096;

}  // namespace

// Per-batch state behind Batch: the connection it writes through, a RecordWindow kept in step with
// the record rows it touches, the outcome counts and the first failure. Every public call checks
// failure first, so after one failure the batch refuses all further work and returns that same
// message.
struct ArchiveStore::Batch::Impl {
  StoreConnection* store = nullptr;
  RecordWindow window;
  AddCounts counts;
  std::string failure;  // set once the batch is spent
  bool committed = false;
  // The station name last given and as it is kept: a batch mostly adds one station's receptions.
  std::string lastStationGiven;
  // Compared on each add, so StationName runs only when the given station changes; lastStationKept
  // is the name NameId looks up.
  std::string lastStationKept;

  // New records' sums by minute, and the minutes to add up again from their
  // records (a record moved out of them or into them).
  std::map<std::int64_t, BucketStats> pendingMinutes;
  // A minute in recountMinutes is summed from its records at flush, so AddTimed neither adds to it
  // nor keeps it in pendingMinutes; otherwise its records would be counted twice.
  std::set<std::int64_t> recountMinutes;
  // Points into a map node, which stays put on insert but is freed by erase or clear, so every
  // path that erases or clears pendingMinutes also sets this to nullptr.
  std::pair<const std::int64_t, BucketStats>* lastMinute = nullptr;  // in pendingMinutes: the one added to last

  // Leaving without Commit undoes the transaction and forgets the connection's names as Fail does;
  // batchOpen is cleared so Begin can open the next batch.
  ~Impl() {
    if (store && !committed) {
      sqlite::Execute(store->db.get(), "ROLLBACK");
      store->ForgetNames();
    }
    if (store) store->batchOpen = false;
  }

  std::string Fail(int code) { return Fail(store->Failure(code)); }
  // Only the first failure is acted on: the transaction is rolled back, and the pending sums and
  // loaded window are dropped because they describe rows that no longer exist. Later calls get the
  // first message unchanged.
  std::string Fail(const std::string& message) {
    if (failure.empty()) {
      failure = message;
      sqlite::Execute(store->db.get(), "ROLLBACK");
      store->ForgetNames();
      pendingMinutes.clear();
      recountMinutes.clear();
      lastMinute = nullptr;
      window.Clear();
    }
    return failure;
  }

  // A frame equal to a record within kSameFrameMs either side becomes a reception of that record;
  // otherwise it becomes a new record in timeMs's millisecond. Returns an SQLite code or
  // kMillisecondFull.
  int AddTimed(std::int64_t timeMs, std::span<const std::uint8_t> stored, const Payload& payload,
               const Claim& claim, AddOutcome& outcome) {
    StoreConnection& s = *store;
    const std::int64_t nearFrom = std::max(kFirstTimeMs, timeMs - kSameFrameMs);
    // The end is exclusive, hence the +1: at timeMs 10,000 the span is [8,000, 12,001), so both
    // 8,000 and 12,000 are included. The clamps keep both ends on the timeline.
    const std::int64_t nearTo = std::min(kMaxTimeMs, timeMs + kSameFrameMs) + 1;
    // The window must span [nearFrom, nearTo) before Known, Unclaimed and FreeKeyIn are asked
    // about it.
    int rc = window.Cover(s.recordRange, s.receptionRange, nearFrom, nearTo);
    if (rc != SQLITE_OK) return rc;
    const RecordWindow::Frame frame(stored);
    // The same source and offset already brought this frame: it is a repeat of one reception, so
    // nothing is written.
    if (window.Known(frame, claim.source, claim.offset)) {
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    const std::optional<std::int64_t> sameKey = window.Unclaimed(frame, nearFrom, nearTo, claim.station, claim.source);

    if (!sameKey) {
      const std::optional<std::int64_t> key = window.FreeKeyIn(timeMs);
      // Every key slot of this millisecond is taken; AddStored turns this into a failure of the
      // whole batch.
      if (!key) return kMillisecondFull;
      rc = s.insertRecord.Bind(1, *key).Bind(2, stored).Bind(3, claim.station).Bind(4, claim.source).Bind(5, claim.offset).Step();
      if (rc != SQLITE_DONE) return rc;
      // The window learns the new row so that later adds in this batch see it.
      window.Insert(*key, frame, claim);
      const std::int64_t minute = FloorTo(timeMs, kSumLevels[0].widthMs);
      // Consecutive records mostly fall in one minute, so the cached node saves a map lookup;
      // try_emplace creates an empty sum for a minute not yet pending.
      if (!lastMinute || lastMinute->first != minute) lastMinute = &*pendingMinutes.try_emplace(minute).first;
      // A minute waiting for a recount will be summed from its records, this one included, so
      // adding it here would count it twice.
      if (!recountMinutes.contains(minute)) lastMinute->second.Add(timeMs, payload);
      outcome = AddOutcome::NewRecord;
      return MaybeFlush();
    }

    // Another station's reception of the record, or this station's own
    // brought again by another source (a live pass and its log): one
    // reception of that station either way.
    const bool heardAlready = window.HeardBy(*sameKey, claim.station);
    // heardAlready is taken before the reception is inserted and claimed, since afterwards HeardBy
    // would report this station.
    if ((rc = InsertReception(*sameKey, claim)) != SQLITE_OK) return rc;
    window.AddClaim(*sameKey, claim);
    outcome = heardAlready ? AddOutcome::Known : AddOutcome::NewReception;
    // A later or equal time leaves the record where it is, because a record keeps the earliest
    // time it was heard; a further reception changes no sum.
    if (timeMs >= KeyTime(*sameKey)) return SQLITE_OK;

    // Heard earlier than the record says: the record moves to this time.
    const std::optional<std::int64_t> key = window.FreeKeyIn(timeMs);
    if (!key) return kMillisecondFull;
    // The record and all its receptions, including the one just inserted, change key together.
    if ((rc = s.moveRecord.Bind(1, *sameKey).Bind(2, *key).Step()) != SQLITE_DONE) return rc;
    if ((rc = s.moveReceptions.Bind(1, *sameKey).Bind(2, *key).Step()) != SQLITE_DONE) return rc;
    window.Move(*sameKey, *key);
    // The minute left and the minute entered are both recounted, and their pending sums are
    // dropped because the recount sums every record in them afresh. For example, a record at
    // 10:05:00.500 heard again at 10:04:59.800 recounts the minutes 10:05 and 10:04.
    for (const std::int64_t t : {KeyTime(*sameKey), timeMs}) {
      const std::int64_t minute = FloorTo(t, kSumLevels[0].widthMs);
      recountMinutes.insert(minute);
      pendingMinutes.erase(minute);
    }
    // The erase above may have freed the node lastMinute pointed to.
    lastMinute = nullptr;
    return MaybeFlush();
  }

  // A frame without a time on the timeline: a record of each reception.
  int AddUntimed(std::span<const std::uint8_t> stored, const Claim& claim, AddOutcome& outcome) {
    StoreConnection& s = *store;
    // The lookup is by source and offset only, so a frame already taken from that place in that
    // source counts as Known whatever station claims it now.
    int rc = s.findUntimed.Bind(1, claim.source).Bind(2, claim.offset).Step();
    if (rc == SQLITE_ROW) {
      // Reset after a row, so the look-up statement is not left mid-run.
      s.findUntimed.Reset();
      outcome = AddOutcome::Known;
      return SQLITE_OK;
    }
    if (rc != SQLITE_DONE) return rc;
    rc = s.insertUntimed.Bind(1, claim.source).Bind(2, claim.offset).Bind(3, claim.station).Bind(4, stored).Step();
    if (rc != SQLITE_DONE) return rc;
    outcome = AddOutcome::NewRecord;
    return SQLITE_OK;
  }

  // Maps SQLITE_DONE to SQLITE_OK so callers test one success code.
  int InsertReception(std::int64_t key, const Claim& claim) {
    const int rc = store->insertReception.Bind(1, key).Bind(2, claim.station).Bind(3, claim.source).Bind(4, claim.offset).Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Bounds memory in a long batch: once 4,096 minutes are pending or queued for recount, they are
  // written out early instead of waiting for Commit.
  int MaybeFlush() { return pendingMinutes.size() + recountMinutes.size() >= kPendingBuckets ? FlushBuckets() : SQLITE_OK; }

  // Writes the minutes' sums, then adds up again the hours and days they lie in.
  int FlushBuckets() {
    StoreConnection& s = *store;
    std::set<std::int64_t> touched;
    int rc;
    for (const auto& [minute, added] : pendingMinutes) {
      BucketStats stats;
      sqlite::Statement& read = s.readBucket[0];
      rc = read.Bind(1, minute).Step();
      if (rc == SQLITE_ROW) {
        const auto stored = DecodeBucket(read.Blob(0), minute);
        // Reset comes only after DecodeBucket has used the blob, since a column's bytes stay valid
        // only until the statement is reset.
        read.Reset();
        if (!stored) return SQLITE_CORRUPT;
        stats = *stored;
      } else if (rc != SQLITE_DONE) {
        return rc;
      }
      // A minute with no stored row starts from empty stats, so its sum is just what this batch
      // added.
      stats.Merge(added);
      if ((rc = s.WriteBucket(0, minute, stats)) != SQLITE_OK) return rc;
      touched.insert(minute);
    }
    for (const std::int64_t minute : recountMinutes) {
      BucketStats stats;
      // Keys from KeyOf(minute, 0) up to but excluding the next minute's first key cover every
      // slot of every millisecond in the minute.
      if ((rc = s.SumRecords(KeyOf(minute, 0), KeyOf(minute + kSumLevels[0].widthMs, 0), stats)) != SQLITE_OK) return rc;
      if ((rc = s.WriteBucket(0, minute, stats)) != SQLITE_OK) return rc;
      touched.insert(minute);
    }
    pendingMinutes.clear();
    recountMinutes.clear();
    lastMinute = nullptr;
    // Each higher bucket touched is summed again whole from the level below. For example, minutes
    // 10:03 and 10:47 both floor to hour 10:00, which is summed once; that hour then leads to its
    // day.
    for (int level = 1; level < kSumLevelCount; ++level) {
      std::set<std::int64_t> above;
      for (const std::int64_t t : touched) above.insert(FloorTo(t, kSumLevels[level].widthMs));
      for (const std::int64_t start : above) {
        BucketStats stats;
        if ((rc = s.SumBuckets(level - 1, start, start + kSumLevels[level].widthMs, stats)) != SQLITE_OK) return rc;
        if ((rc = s.WriteBucket(level, start, stats)) != SQLITE_OK) return rc;
      }
      // The buckets rewritten at this level are what the next level up must cover.
      touched = std::move(above);
    }
    return SQLITE_OK;
  }
};

ArchiveStore::Batch::Batch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ArchiveStore::Batch::Batch(Batch&&) noexcept = default;
ArchiveStore::Batch::~Batch() = default;

const AddCounts& ArchiveStore::Batch::Counts() const {
  // A batch from a failed Begin has no Impl and reports zero counts instead of failing.
  static const AddCounts none;
  return impl_ ? impl_->counts : none;
}

namespace {
// Returned by every call on a Batch made without an Impl, which is what Begin returns on failure.
constexpr char kNoBatch[] = "the archive could not be written: no batch was begun";
}

std::string ArchiveStore::Batch::Add(const Reception& reception, AddOutcome* outcome) {
  // A frame that is not telemetry gets an empty span, which AddStored counts as NotTelemetry
  // without storing it.
  if (!IsTelemetryAx25(reception.ax25)) return AddStored(reception, {}, outcome);
  return AddStored(reception, StoredFrame(reception.ax25), outcome);
}

std::string ArchiveStore::Batch::Add(const Reception& reception, const Payload& payload, AddOutcome* outcome) {
  // What the archive keeps of a frame with the usual header: its payload.
  return AddStored(reception, payload, outcome);
}

std::string ArchiveStore::Batch::AddStored(const Reception& reception, std::span<const std::uint8_t> stored,
                                           AddOutcome* outcome) {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  AddOutcome result = AddOutcome::NotTelemetry;
  if (!stored.empty()) {
    StoreConnection& s = *b.store;
    // The station and source ids start at 0 and are filled in by NameId.
    Claim claim{0, 0, reception.offset};
    if (reception.station != b.lastStationGiven) {
      b.lastStationGiven = reception.station;
      b.lastStationKept = StationName(reception.station);
    }
    // The source is resolved only if the station was.
    int rc = s.NameId(s.stationIds, s.findStation, s.insertStation, b.lastStationKept, claim.station);
    if (rc == SQLITE_OK) rc = s.NameId(s.sourceIds, s.findSource, s.insertSource, reception.source, claim.source);
    if (rc == SQLITE_OK) {
      // A reception with no time, or with a time off the timeline, is kept as untimed and does not
      // go onto the record keys.
      if (reception.timeMs && OnTimeline(*reception.timeMs)) {
        rc = b.AddTimed(*reception.timeMs, stored, PayloadOfStored(stored), claim, result);
      } else {
        rc = b.AddUntimed(stored, claim, result);
      }
    }
    // Too many records in one millisecond fails the whole batch, with a message naming the time.
    if (rc == kMillisecondFull) return b.Fail("more than " + std::to_string(kKeySlots) + " records at " +
                                              IsoTime(*reception.timeMs) + "; a log's times cannot be right there");
    if (rc != SQLITE_OK) return b.Fail(rc);
  }
  // Counts and outcome are recorded only when the add succeeded, because a failure returns before
  // this point.
  b.counts.Count(result);
  if (outcome) *outcome = result;
  return {};
}

std::string ArchiveStore::Batch::SetState(std::string_view key, std::string_view value) {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  const int rc = b.store->setState.Bind(1, key).Bind(2, value).Step();
  return rc == SQLITE_DONE ? std::string() : b.Fail(rc);
}

std::string ArchiveStore::Batch::AddElementSet(const StoredElementSet& set, bool* added) {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  sqlite::Statement insert(b.store->db.get(),
                           "INSERT OR IGNORE INTO element_set(norad, epoch_ms, name, line1, line2) "
                           "VALUES(?1, ?2, ?3, ?4, ?5)");
  if (!insert.Ok()) return b.Fail(insert.PrepareResult());
  const int rc = insert.Bind(1, static_cast<std::int64_t>(set.norad))
                     .Bind(2, set.epochMs)
                     .Bind(3, set.name)
                     .Bind(4, set.line1)
                     .Bind(5, set.line2)
                     .Step();
  if (rc != SQLITE_DONE) return b.Fail(rc);
  // INSERT OR IGNORE leaves an existing set with the same norad and epoch untouched, and added is
  // false then.
  if (added) *added = sqlite3_changes(b.store->db.get()) > 0;
  return {};
}

// Pending sums are flushed before COMMIT so they land in the same transaction. A second Commit
// does nothing, and committed stops the destructor from rolling back.
std::string ArchiveStore::Batch::Commit() {
  if (!impl_) return kNoBatch;
  Impl& b = *impl_;
  if (!b.failure.empty()) return b.failure;
  if (b.committed) return {};
  int rc = b.FlushBuckets();
  if (rc == SQLITE_OK) rc = sqlite::Execute(b.store->db.get(), "COMMIT");
  if (rc != SQLITE_OK) return b.Fail(rc);
  b.committed = true;
  return {};
}

// Only one batch is open per connection: batchOpen is set here and cleared by the Impl's
// destructor. BEGIN IMMEDIATE takes the write lock at once, so a busy database is reported here
// rather than at the first write.
ArchiveStore::Batch ArchiveStore::Begin(std::string& error) {
  error.clear();
  StoreConnection& s = *connection_;
  if (s.readOnly) {
    error = s.Failure(SQLITE_READONLY);
    return Batch(nullptr);
  }
  if (s.batchOpen) {
    error = s.path + ": a batch is open already";
    return Batch(nullptr);
  }
  int rc = s.PrepareAll();
  if (rc == SQLITE_OK) rc = sqlite::Execute(s.db.get(), "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    error = s.Failure(rc);
    return Batch(nullptr);
  }
  auto batch = std::make_unique<Batch::Impl>();
  batch->store = &s;
  s.batchOpen = true;
  return Batch(std::move(batch));
}

}  // namespace kvt
