/*
 * Lists the records of a time range a page at a time, in one of two ways. In plain time order with
 * no filter, Build asks the stored sums for stretches of about 512 rows, and ReadRows reaches a
 * page by seeking to its stretch's first time and skipping a short OFFSET. Any other order or
 * filter makes Build write the matching keys, already sorted, into a temporary table, and ReadRows
 * reads a page by its row numbers. Rows flips a descending time order onto the forward reading.
 * Each row then gets its own station, followed by its other receptions' stations, from
 * StationNames.
 */
#include "archive/record_listing.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "archive/record_key.h"
#include "archive/record_rows.h"
#include "archive/sqlite_db.h"
#include "archive/store_connection.h"
#include "archive/sums_reader.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

using sqlite::Statement;

// Stretches of rows in time order: about this many rows each, so that a page
// is found with a short OFFSET inside its stretch; at most kMaxStretches.
constexpr std::uint64_t kRowsPerStretch = 512;
constexpr std::uint64_t kMaxStretches = 65536;
// How often (in SQLite's steps) a sort looks whether it was cancelled.
constexpr int kCancelCheckSteps = 100000;

// A payload byte of a stored frame in SQL: the payload is the frame's last
// 18 bytes, so substr counts from the end. A one-byte blob compares as its byte.
std::string PayloadBytes(int index, int length) {
  // SQLite's substr counts a negative start from the end, so payload index 0 becomes -18, the
  // frame's 18th byte from the end. Index 3 with length 1 gives substr(frame, -15, 1).
  return "substr(frame, " + std::to_string(index - kPayloadSize) + ", " + std::to_string(length) + ")";
}

std::string HexByte(std::uint8_t byte) {
  char text[8];
  // A blob literal such as x'0A', so that BETWEEN compares a substr blob with blobs byte by byte,
  // not with numbers.
  std::snprintf(text, sizeof text, "x'%02X'", byte);
  return text;
}

// The stations as ArchivedRecord lists them: the first reception's, then the
// others' by station id, each once (a station's id stands for its name).
constexpr const char* kStationsText =
    "((SELECT name FROM station WHERE id = record.station) || coalesce((SELECT ', ' || group_concat(name, ', ') FROM "
    "(SELECT station.name AS name FROM reception JOIN station ON station.id = reception.station "
    "WHERE reception.record = record.key AND reception.station <> record.station "
    "GROUP BY reception.station ORDER BY reception.station)), ''))";

// The time text of TableTime, from the key.
std::string TimeText() {
  const std::string ms = KeyTimeSql("key");
  // Both divisions are on integers. A key at 1700000000123 ms gives strftime of second 1700000000
  // followed by ".123".
  return "(strftime('%Y-%m-%d %H:%M:%S', " + ms + " / 1000, 'unixepoch') || printf('.%03d', " + ms + " % 1000))";
}

std::string SortExpression(const ListingOrder& order) {
  switch (order.key) {
    case ListingKey::Time: return "key";
    case ListingKey::Stations: return kStationsText;
    case ListingKey::Channel: return PayloadBytes(PayloadIndexOf(order.channel), 1);
    // Two blobs of the same length compare byte by byte, so the high byte first orders them as the
    // 16-bit number.
    case ListingKey::Edac: return PayloadBytes(kEdacHighIndex, 2);  // high byte first
    case ListingKey::StatusLow: return PayloadBytes(kStatusLowIndex, 1);
    case ListingKey::StatusHigh: return PayloadBytes(kStatusHighIndex, 1);
  }
  return "key";
}

// Descending in raw bytes: a channel with a negative factor shows its
// largest byte as its smallest value.
bool RawDescending(const ListingOrder& order) {
  // The two flags are combined by exclusive or. A descending column on a channel with a negative
  // factor sorts its raw bytes ascending, and an ascending one sorts them descending.
  const bool reversed = order.key == ListingKey::Channel && Channels[order.channel].Factor < 0;
  return order.descending != reversed;
}

// A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT, which Build
// reports as "cancelled".
int StopWhenCancelled(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // ASCII letters only are lowered. An empty part matches any text, and the explicit test also
  // covers an empty text, where search's begin equals end.
  return std::ranges::search(text, part, {}, lower, lower).begin() != text.end() || part.empty();
}

}  // namespace

std::vector<RawRun> CrossingRuns(int channel, const ChannelLimits& limits) {
  std::vector<RawRun> runs;
  // Every one of the 256 raw bytes is tried, so the runs depend on nothing but the calibration and
  // the limits. Crossing bytes 0–9 and 250–255 give the two runs [0, 9] and [250, 255].
  for (int raw = 0; raw <= 255; ++raw) {
    if (!CheckLimits(limits, ChannelValue(channel, static_cast<std::uint8_t>(raw)))) continue;
    const auto byte = static_cast<std::uint8_t>(raw);
    // raw is an int, so last + 1 is computed as an int and cannot wrap at 255.
    if (!runs.empty() && runs.back().last + 1 == raw) runs.back().last = byte;
    else runs.push_back({byte, byte});
  }
  return runs;
}

RecordListing::~RecordListing() = default;

std::unique_ptr<RecordListing> RecordListing::Open(const std::string& archivePath, const TimeRange& range,
                                                   const ListingOrder& order, const ListingFilter& filter,
                                                   std::string& error, const std::atomic<bool>* cancel) {
  std::unique_ptr<StoreConnection> connection = StoreConnection::Open(archivePath, OpenMode::ReadOnly, error);
  if (!connection) return nullptr;
  std::unique_ptr<RecordListing> listing(new RecordListing);
  listing->connection_ = std::move(connection);
  listing->range_ = range;
  listing->order_ = order;
  // The channel is clamped before SortExpression and RawDescending use it to index the channel
  // tables.
  listing->order_.channel = std::clamp(order.channel, 0, kChannelCount - 1);
  listing->filter_ = filter;
  error = listing->Build(cancel);
  if (!error.empty()) return nullptr;
  return listing;
}

std::string RecordListing::Build(const std::atomic<bool>* cancel) {
  // Names are read first because the text filter turns matching names into station ids.
  if (const int rc = stationNames_.Read(connection_->db.get()); rc != SQLITE_OK) return connection_->Failure(rc);
  // Only time order without a filter skips the sort, and every other combination builds the
  // temporary table.
  sorted_ = order_.key != ListingKey::Time || !filter_.Empty();
  if (!sorted_) return IndexTimeOrder();

  std::string where = "key >= ?1 AND key < ?2";
  if (!filter_.text.empty()) {
    std::string ids;
    const std::vector<std::string>& names = stationNames_.All();
    for (std::size_t id = 0; id < names.size(); ++id) {
      // An empty name marks an id with no station, so it is skipped rather than matched.
      if (names[id].empty() || !ContainsIgnoringCase(names[id], filter_.text)) continue;
      ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    }
    // Making the time text of every record is most of a filter's time: only a text a time could hold needs it.
    const bool timeLike = filter_.text.find_first_not_of("0123456789-:. ") == std::string::npos;
    // A text holding only digits, dashes, colons, dots and spaces could be part of a time, so only
    // then is the time text built and searched.
    std::string any = timeLike ? "instr(" + TimeText() + ", ?3) > 0" : "";
    // A record matches by its own station or by any of its receptions' stations.
    if (!ids.empty()) {
      any += (any.empty() ? "" : " OR ") + ("station IN (" + ids + ") OR key IN (SELECT record FROM reception WHERE station IN (" + ids + "))");
    }
    where += " AND (" + (any.empty() ? std::string("0") : any) + ")";
  }
  // Each crossing run becomes a BETWEEN on that channel's payload byte, and a record matches when
  // any channel has a byte in any run. No runs at all adds "0", which matches nothing.
  if (filter_.crossingOnly) {
    std::string any;
    for (int c = 0; c < kChannelCount; ++c) {
      for (const RawRun& run : CrossingRuns(c, filter_.limits[c])) {
        any += (any.empty() ? "" : " OR ") + PayloadBytes(PayloadIndexOf(c), 1) + " BETWEEN " + HexByte(run.first) +
               " AND " + HexByte(run.last);
      }
    }
    where += " AND (" + (any.empty() ? std::string("0") : any) + ")";
  }
  // Ties in the sort expression fall back to ascending key, so equal values keep their time order.
  const std::string sql = "INSERT INTO temp.listing(key) SELECT key FROM record WHERE " + where + " ORDER BY " +
                          SortExpression(order_) + (RawDescending(order_) ? " DESC" : "") + ", key";

  sqlite3* db = connection_->db.get();
  int rc = sqlite::Execute(db,
                           "DROP TABLE IF EXISTS temp.listing;"
                           "CREATE TEMP TABLE listing(row INTEGER PRIMARY KEY, key INTEGER NOT NULL)");
  if (rc != SQLITE_OK) return connection_->Failure(rc);
  Statement fill(db, sql);
  if (!fill.Ok()) return connection_->Failure(fill.PrepareResult());
  const auto [fromKey, toKey] = KeyRange(range_);
  fill.Bind(1, fromKey).Bind(2, toKey);
  // ?3 is bound only when the time test was added to the clause.
  if (where.find("?3") != std::string::npos) fill.Bind(3, filter_.text);
  // The handler is removed right after the step, so later statements on this connection are never
  // interrupted by it.
  if (cancel) sqlite3_progress_handler(db, kCancelCheckSteps, StopWhenCancelled, const_cast<std::atomic<bool>*>(cancel));
  rc = fill.Step();
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (rc == SQLITE_INTERRUPT) return "cancelled";
  if (rc != SQLITE_DONE) return connection_->Failure(rc);
  // The number of rows the single INSERT added is the listing's count.
  count_ = static_cast<std::uint64_t>(sqlite3_changes64(db));
  return {};
}

std::string RecordListing::IndexTimeOrder() {
  std::uint64_t total = 0;
  if (std::string error = CountRecords(*connection_, range_, total); !error.empty()) return error;
  // For example 10,000 records give 19 stretches, any count under 1,024 gives 1, and the count
  // stops at 65,536.
  const auto spans = static_cast<int>(std::clamp<std::uint64_t>(total / kRowsPerStretch, 1, kMaxStretches));
  stretches_.clear();
  count_ = 0;
  return ForEachSpan(*connection_, range_, spans, [&](const BucketStats& stretch) {
    // Each stretch keeps the row number it starts at, which is the running total of the counts
    // before it.
    stretches_.push_back({count_, stretch.firstMs});
    count_ += stretch.count;
    return true;
  });
}

std::string RecordListing::Rows(std::uint64_t first, std::size_t count, std::vector<ArchivedRecord>& rows) {
  rows.clear();
  // A first row at or beyond the end yields no rows and no error. The count is also cut so that
  // the page ends at count_.
  if (first >= count_) return {};
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, count_ - first));
  // Time order backwards: the same rows read forwards, then turned round.
  const bool backwards = !sorted_ && order_.descending;
  // With count_ 100, first 0 and count 10, rows 90..99 are read and then reversed to 99..90.
  if (backwards) first = count_ - first - count;
  std::string error = ReadRows(first, count, rows);
  if (backwards) std::ranges::reverse(rows);
  return error;
}

std::string RecordListing::ReadRows(std::uint64_t first, std::size_t count, std::vector<ArchivedRecord>& rows) {
  sqlite3* db = connection_->db.get();
  Statement records;
  if (sorted_) {
    records = Statement(db,
                        "SELECT listing.key, record.frame, record.station FROM temp.listing "
                        "JOIN record ON record.key = listing.key WHERE listing.row > ?1 AND listing.row <= ?2 "
                        "ORDER BY listing.row");
    if (!records.Ok()) return connection_->Failure(records.PrepareResult());
    records.Bind(1, static_cast<std::int64_t>(first)).Bind(2, static_cast<std::int64_t>(first + count));
  } else {
    // The stretch the first row lies in, and the row's place in it.
    const auto after = std::ranges::upper_bound(stretches_, first, {}, &Stretch::firstRow);
    const Stretch& stretch = *(after - 1);
    const auto [fromKey, toKey] = KeyRange(range_);
    records = Statement(db, "SELECT key, frame, station FROM record WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT ?3 OFFSET ?4");
    if (!records.Ok()) return connection_->Failure(records.PrepareResult());
    // Reading starts at the stretch's first time, but never before the range, and skips first's
    // distance into the stretch.
    records.Bind(1, std::max(fromKey, KeyOf(stretch.firstMs, 0)))
        .Bind(2, toKey)
        .Bind(3, static_cast<std::int64_t>(count))
        .Bind(4, static_cast<std::int64_t>(first - stretch.firstRow));
  }
  Statement receptions(db, "SELECT station FROM reception WHERE record = ?1 ORDER BY station");
  if (!receptions.Ok()) return connection_->Failure(receptions.PrepareResult());

  int rc;
  while ((rc = records.Step()) == SQLITE_ROW) {
    const std::int64_t key = records.Int(0);
    ArchivedRecord& record = rows.emplace_back(RecordOfRow(key, records.Blob(1)));
    // The record's own station comes first, then its receptions' stations in id order.
    record.AddStation(stationNames_.Of(db, records.Int(2)));
    receptions.Bind(1, key);
    int stationRc;
    while ((stationRc = receptions.Step()) == SQLITE_ROW) record.AddStation(stationNames_.Of(db, receptions.Int(0)));
    // A failing reception lookup ends the page with an error, and the rows read so far stay in
    // rows.
    if (stationRc != SQLITE_DONE) return connection_->Failure(stationRc);
  }
  return rc == SQLITE_DONE ? std::string() : connection_->Failure(rc);
}

}  // namespace kvt
