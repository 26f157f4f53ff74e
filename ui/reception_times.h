#pragma once
// The reception time of each record of the table, for the chart's time
// axis: seconds since 1970 UTC, NaN for a record whose timestamp carries
// none. Read from the timestamps once, as the chart first needs them, and
// read on for the records a running load adds.

#include <memory>
#include <string_view>
#include <vector>

#include "decoder/record_table.h"

namespace kvt::ui {

class ReceptionTimes {
 public:
  // The table was emptied: a new load begins.
  void Clear();

  // The times of slots 1..table.Count() (slot n at index n - 1). Later calls
  // may add to the same vector; what it holds already stays as it is.
  std::shared_ptr<const std::vector<double>> Of(const kvt::RecordTable& table);

 private:
  std::shared_ptr<std::vector<double>> times_ = std::make_shared<std::vector<double>>();
  std::string_view lastText_;  // records under one timestamp frame share its text
  double lastTime_ = 0.0;
};

}  // namespace kvt::ui
