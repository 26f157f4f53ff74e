/*
 * Splits time-ordered records into passes: Add hands back the open pass once a record comes at
 * least the gap after that pass's last record, and Finish hands back whatever pass is still open.
 */
#include "archive/pass_list.h"

#include <algorithm>
#include <utility>

namespace kvt {

std::optional<PassSummary> PassCollector::Add(const ArchivedRecord& record) {
  if (!record.timeMs) return std::nullopt;
  std::optional<PassSummary> ended;
  // A gap exactly equal to gapMs_ already ends the pass, so records gapMs_ apart fall into two
  // passes.
  if (current_ && *record.timeMs - current_->stats.lastMs >= gapMs_) ended = std::exchange(current_, std::nullopt);
  const int edac = record.Telemetry().edac;
  if (!current_) {
    current_.emplace();
    current_->edacFirst = edac;
  }
  current_->stats.Add(*record.timeMs, record.payload);
  current_->edacLast = edac;
  for (const std::string& station : record.stations) {
    if (std::ranges::find(current_->stations, station) == current_->stations.end()) current_->stations.push_back(station);
  }
  return ended;
}

std::optional<PassSummary> PassCollector::Finish() { return std::exchange(current_, std::nullopt); }

}  // namespace kvt
