// Records read from the archive a batch at a time, posted, then marked.

#include "archive_net/influx_push.h"

#include <charconv>
#include <optional>

#include "archive/influx_line.h"

namespace kvt {
namespace {

std::optional<std::int64_t> StateTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::int64_t ms = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), ms);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return ms;
}

struct Batch {
  std::string lines;
  std::uint64_t lineCount = 0;
  std::uint64_t records = 0;
  std::int64_t lastMs = 0;
};

std::uint64_t CountLines(const std::string& text, std::size_t from) {
  std::uint64_t count = 0;
  for (std::size_t i = from; i < text.size(); ++i) count += text[i] == '\n';
  return count;
}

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
  const std::optional<std::string> state = store.State(key, &error);
  if (!error.empty()) {
    result.outcome = PushResult::Outcome::ArchiveFailed;
    result.message = error;
    return result;
  }
  std::optional<std::int64_t> pushedUpTo = options.all ? std::nullopt : StateTime(state);

  while (true) {
    if (options.stopRequested && options.stopRequested()) {
      result.outcome = PushResult::Outcome::Stopped;
      break;
    }
    // One batch, read afresh from after the last one: records of one time never straddle two batches.
    Batch batch;
    TimeRange range;
    if (pushedUpTo) range.fromMs = *pushedUpTo + 1;
    error = store.ForEachRecord(range, false, [&](const ArchivedRecord& record) {
      if (batch.lineCount >= options.batchLines && *record.timeMs != batch.lastMs) return false;
      const std::size_t before = batch.lines.size();
      AppendInfluxLines(batch.lines, record);
      batch.lineCount += CountLines(batch.lines, before);
      ++batch.records;
      batch.lastMs = *record.timeMs;
      return true;
    });
    if (!error.empty()) {
      result.outcome = PushResult::Outcome::ArchiveFailed;
      result.message = error;
      return result;
    }
    if (batch.records == 0) break;

    const InfluxWrite write = writer.Write(batch.lines, options.stopRequested);
    if (write.outcome != InfluxWrite::Outcome::Written) {
      result.outcome = write.outcome == InfluxWrite::Outcome::Refused   ? PushResult::Outcome::Refused
                       : write.outcome == InfluxWrite::Outcome::Stopped ? PushResult::Outcome::Stopped
                                                                        : PushResult::Outcome::Unreachable;
      result.message = write.outcome == InfluxWrite::Outcome::Refused ? url + " refused the records: " + write.message
                                                                      : write.message;
      break;
    }
    ArchiveStore::Batch mark = store.Begin(error);
    if (error.empty()) error = mark.SetState(key, std::to_string(batch.lastMs));
    if (error.empty()) error = mark.Commit();
    if (!error.empty()) {
      result.outcome = PushResult::Outcome::ArchiveFailed;
      result.message = "the server took " + RecordsText(batch.records, batch.lineCount) +
                       " that could not be marked as pushed (they go again next time): " + error;
      return result;
    }
    pushedUpTo = batch.lastMs;
    result.records += batch.records;
    result.lines += batch.lineCount;
    ++result.batches;
  }

  if (result.outcome == PushResult::Outcome::Pushed) {
    result.message = result.records == 0 ? "nothing new to push to " + url
                                         : "pushed " + RecordsText(result.records, result.lines) + " to " + url;
  } else if (result.records > 0) {
    result.message += "; " + RecordsText(result.records, result.lines) + " were pushed before";
  }
  return result;
}

}  // namespace kvt
