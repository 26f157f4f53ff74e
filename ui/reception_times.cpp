#include "ui/reception_times.h"

#include <cmath>
#include <limits>

#include "decoder/station_log.h"

namespace kvt::ui {

void ReceptionTimes::Clear() {
  times_ = std::make_shared<std::vector<double>>();
  lastText_ = {};
}

std::shared_ptr<const std::vector<double>> ReceptionTimes::Of(const kvt::RecordTable& table) {
  const auto count = static_cast<std::size_t>(table.Count());
  if (times_->size() > count) Clear();  // the table was emptied behind our back
  times_->reserve(count);
  for (auto n = times_->size() + 1; n <= count; ++n) {
    const std::string_view text = table.Timestamp(static_cast<int>(n));
    // The table keeps one copy of a text for all records under it: same place, same time.
    if (text.data() != lastText_.data() || text.size() != lastText_.size() || lastText_.data() == nullptr) {
      const std::optional<std::int64_t> milliseconds = kvt::ReceptionMilliseconds(text);
      lastTime_ = milliseconds ? static_cast<double>(*milliseconds) / 1000.0 : std::numeric_limits<double>::quiet_NaN();
      lastText_ = text;
    }
    times_->push_back(lastTime_);
  }
  return times_;
}

}  // namespace kvt::ui
