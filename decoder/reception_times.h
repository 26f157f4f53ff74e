#pragma once
// The reception time of each record of the table, for the chart's time
// axis: seconds since 1970 UTC, NaN for a record whose timestamp carries
// none. Read as the load stores the records: a timestamp is read once, for
// all the records that come under it (AppendUnderLast).

#include <cstddef>
#include <limits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "decoder/station_log.h"

namespace kvt {

class ReceptionTimes {
 public:
  // A new load begins. The room of the last load is kept for this one.
  void Clear();
  // Room for up to `records` without moving what is stored as it grows
  // (unused room costs address space only); none when there is not that much.
  void Reserve(std::size_t records);
  // The next record, stored under `timestamp`; its time in milliseconds, if it has one.
  std::optional<std::int64_t> Append(std::string_view timestamp);
  // The next record, stored under a timestamp whose time is known: `unixMilliseconds`.
  void AppendTime(std::int64_t unixMilliseconds);
  // The next record, stored under the same timestamp as the last one.
  void AppendUnderLast() { times_->push_back(lastTime_); }

  // Slot n's time at index n - 1. The vector grows as records are appended;
  // what it holds already stays as it is.
  std::shared_ptr<const std::vector<double>> Times() const { return times_; }
  double At(std::size_t index) const { return (*times_)[index]; }

 private:
  std::shared_ptr<std::vector<double>> times_ = std::make_shared<std::vector<double>>();
  kvt::ReceptionTimeReader reader_;
  double lastTime_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace kvt
