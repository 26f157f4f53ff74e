// Records read from the archive a batch at a time, posted, then marked.

#include "archive_net/influx_push.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/utc_time.h"
#include "archive/influx_line.h"
#include "archive_net/influx_batch.h"
#include "base/whole_number.h"

namespace kvt {
namespace {

// The last record a push got through: "<ms> <number>". An earlier version
// kept the millisecond alone, all of which it had pushed.
struct Position {
  std::int64_t ms = 0;
  std::optional<std::uint32_t> number;  // none: the whole millisecond

  // Any text it cannot read gives no position, so the push starts again from the archive's first
  // record: "1700 3" reads as millisecond 1700, number 3; "1700" reads as the whole millisecond
  // 1700; "1700 x", or a number outside 0 to kInfluxNumbersInMs - 1, reads as nothing.
  static std::optional<Position> Read(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::size_t space = text->find(' ');
    const std::optional<std::int64_t> ms = Int64(std::string_view(*text).substr(0, space));
    if (!ms) return std::nullopt;
    if (space == std::string::npos) return Position{*ms, std::nullopt};
    const std::optional<std::int64_t> number = Int64(std::string_view(*text).substr(space + 1));
    if (!number || *number < 0 || *number >= kInfluxNumbersInMs) return std::nullopt;
    return Position{*ms, static_cast<std::uint32_t>(*number)};
  }
  // Both numbers are always written, and a position without a number is written with 0.
  std::string Text() const { return std::to_string(ms) + " " + std::to_string(number.value_or(0)); }

  // Where the records after this one begin.
  void StartAfter(TimeRange& range) const {
    // After "1700 3" the range begins at millisecond 1700, number 4; after the whole millisecond
    // 1700 it begins at 1701, number 0.
    range.fromMs = number ? ms : ms + 1;
    range.fromNumberInMs = number ? *number + 1 : 0;
  }
  // True for a record at or before the position, so the reading callback skips such a record
  // whatever the range yields.
  bool Covers(const ArchivedRecord& record) const {
    return *record.timeMs < ms || (*record.timeMs == ms && (!number || record.numberInMs <= *number));
  }
};

// A refused line, placed among the batch's lines: 2 i + 1 for line i, 2 i for one before it.
struct Refusal {
  std::size_t order;
  std::string text;
};

// Entry i of lines, recordOf and names describes the same posted line; refusedHere holds lines
// that are never posted.
struct Batch {
  std::vector<std::string> lines;    // to post
  std::vector<std::size_t> recordOf;  // the batch's record of each line, counted from 0
  std::vector<std::string> names;     // "<time> <station>" of each line
  std::vector<Refusal> refusedHere;   // lines of records at a time InfluxDB cannot hold: never posted
  std::size_t records = 0;
  Position last;

  // Refused lines count too, so records at a time InfluxDB cannot hold still fill a batch and can
  // end it.
  std::size_t LineCount() const { return lines.size() + refusedHere.size(); }

  void Add(const ArchivedRecord& record) {
    std::string text;
    std::vector<std::string> stations;
    const std::size_t count = AppendInfluxLines(text, record, &stations);
    // No line means the record's time is out of InfluxDB's range. There is one refusal per
    // station, taking the record's own stations when none came back, or one unnamed station when
    // it has none.
    if (count == 0) {
      if (stations.empty()) stations = record.stations.empty() ? std::vector<std::string>{{}} : record.stations;
      for (const std::string& station : stations) {
        refusedHere.push_back({2 * lines.size(), NameOf(record, station) + ": a time InfluxDB cannot hold (it holds " +
                                                     std::string(kInfluxTimeRange) + ")"});
      }
    }
    for (std::size_t start = 0, i = 0; i < count; ++i) {
      // end is just past the LF that ends line i, so each line is copied with its LF.
      const std::size_t end = text.find('\n', start) + 1;
      lines.push_back(text.substr(start, end - start));
      recordOf.push_back(records);
      names.push_back(NameOf(record, stations[i]));
      start = end;
    }
    // The record is counted and made the last position even when none of its lines could be
    // posted, so the next read passes over it.
    ++records;
    last = Position{*record.timeMs, record.numberInMs};
  }

  static std::string NameOf(const ArchivedRecord& record, const std::string& station) {
    return IsoTime(*record.timeMs) + (station.empty() ? "" : " " + station);
  }
};

// Example: 1 record with 3 lines gives "1 record (3 lines)".
std::string RecordsText(std::uint64_t records, std::uint64_t lines) {
  return std::to_string(records) + (records == 1 ? " record" : " records") + " (" + std::to_string(lines) +
         (lines == 1 ? " line" : " lines") + ")";
}

}  // namespace

std::string PushStateKey(const InfluxTarget& target) { return "influx push " + target.shownUrl; }

PushResult PushRecords(ArchiveStore& store, InfluxWriter& writer, const PushOptions& options) {
  PushResult result;
  const std::string key = PushStateKey(writer.Target());
  const std::string& url = writer.Target().shownUrl;
  std::string error;
  // A read error ends the push at once. No state at all, like unreadable state, starts from the
  // first record.
  const std::optional<std::string> state = store.State(key, &error);
  if (!error.empty()) {
    result.outcome = PushResult::Outcome::ArchiveFailed;
    result.message = error;
    return result;
  }
  // With options.all the stored position is ignored and every record goes again; the state is
  // rewritten batch by batch as before.
  std::optional<Position> done = options.all ? std::nullopt : Position::Read(state);
  std::uint64_t recordsRead = 0;

  while (true) {
    if (options.stopRequested && options.stopRequested()) {
      result.outcome = PushResult::Outcome::Stopped;
      break;
    }
    // One batch, read afresh from after the last one.
    Batch batch;
    TimeRange range;
    if (done) done->StartAfter(range);
    error = store.ForEachRecord(range, false, [&](const ArchivedRecord& record) {
      if (done && done->Covers(record)) return true;
      // The check runs before adding, so a batch ends after the record that reaches batchLines and
      // a record's lines never straddle two batches. With a limit of 5000 and 4999 lines, a 3-line
      // record makes 5002, and the next record ends the read.
      if (batch.LineCount() >= options.batchLines) return false;
      batch.Add(record);
      return true;
    });
    if (!error.empty()) {
      result.outcome = PushResult::Outcome::ArchiveFailed;
      result.message = error;
      return result;
    }
    // No record after the position means everything was pushed, and the outcome stays Pushed.
    if (batch.records == 0) break;

    const BatchWrite write = WriteBatch(writer, batch.lines, options.stopRequested);
    // Any outcome but Written breaks off without marking, so the next push reads and posts the
    // whole batch again.
    if (write.write.outcome != InfluxWrite::Outcome::Written) {
      const InfluxWrite& failure = write.write;
      result.outcome = failure.outcome == InfluxWrite::Outcome::Refused   ? PushResult::Outcome::Refused
                       : failure.outcome == InfluxWrite::Outcome::Stopped ? PushResult::Outcome::Stopped
                                                                          : PushResult::Outcome::Unreachable;
      result.message = failure.outcome == InfluxWrite::Outcome::Refused
                           ? url + " refused the records: " + failure.message
                           : failure.message;
      break;
    }
    // The new position is stored in a transaction only after the server took the batch.
    ArchiveStore::Batch mark = store.Begin(error);
    if (error.empty()) error = mark.SetState(key, batch.last.Text());
    if (error.empty()) error = mark.Commit();
    const std::uint64_t linesTaken = batch.lines.size() - write.refused.size();
    // If marking fails, the old position stays: the server keeps the points, and the next push
    // posts them again.
    if (!error.empty()) {
      result.outcome = PushResult::Outcome::ArchiveFailed;
      result.message = "the server took " + std::to_string(linesTaken) + (linesTaken == 1 ? " line" : " lines") +
                       " that could not be marked as pushed (they go again next time): " + error;
      return result;
    }
    // The next read starts after this batch's last record.
    done = batch.last;
    recordsRead += batch.records;

    // A record counts as pushed when the server took at least one of its lines; each refused line
    // clears its lineTaken entry.
    std::vector<bool> recordTaken(batch.records, false);
    std::vector<bool> lineTaken(batch.lines.size(), true);
    std::vector<Refusal> refusals = batch.refusedHere;
    for (const BatchWrite::Refused& refused : write.refused) {
      lineTaken[refused.line] = false;
      refusals.push_back({2 * refused.line + 1, batch.names[refused.line] + ": " + refused.reason});
    }
    for (std::size_t line = 0; line < batch.lines.size(); ++line) {
      if (lineTaken[line]) recordTaken[batch.recordOf[line]] = true;
    }
    // Sorting by order puts both kinds of refusal in batch order. Only the first kNamedRefusals of
    // the whole push are named; the rest are only counted.
    std::ranges::sort(refusals, {}, &Refusal::order);
    for (Refusal& refusal : refusals) {
      if (result.refusals.size() < kNamedRefusals) result.refusals.push_back(std::move(refusal.text));
    }
    result.refusedLines += refusals.size();
    result.records += static_cast<std::uint64_t>(std::ranges::count(recordTaken, true));
    result.lines += linesTaken;
    ++result.batches;
  }

  const std::string refused = result.refusedLines == 0 ? std::string()
                              : "; " + std::to_string(result.refusedLines) +
                                    (result.refusedLines == 1 ? " line" : " lines") + " refused for good";
  if (result.outcome == PushResult::Outcome::Pushed) {
    // recordsRead, not result.records, decides "nothing new", so a run whose records were all
    // refused reports pushing 0 records.
    result.message = recordsRead == 0 ? "nothing new to push to " + url
                                      : "pushed " + RecordsText(result.records, result.lines) + " to " + url + refused;
  } else if (result.records > 0 || result.refusedLines > 0) {
    result.message += "; " + RecordsText(result.records, result.lines) + " were pushed before" + refused;
  }
  return result;
}

}  // namespace kvt
