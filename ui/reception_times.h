#pragma once
// The reception time of each record of the table, for the chart's time
// axis: seconds since 1970 UTC, NaN for a record whose timestamp carries
// none. Read as the load stores the records: a timestamp is read once, for
// all the records that come under it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/station_log.h"

namespace kvt::ui {

class ReceptionTimes {
 public:
  // A new load begins. The room of the last load is kept for this one.
  void Clear();
  // The next record, stored under `timestamp`.
  void Append(std::string_view timestamp);

  // Slot n's time at index n - 1. The vector grows as records are appended;
  // what it holds already stays as it is.
  std::shared_ptr<const std::vector<double>> Times() const { return times_; }

 private:
  std::shared_ptr<std::vector<double>> times_ = std::make_shared<std::vector<double>>();
  kvt::ReceptionTimeReader reader_;
  std::string lastText_;
  bool any_ = false;
  double lastTime_ = 0.0;
};

}  // namespace kvt::ui
