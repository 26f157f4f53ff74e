#include "decoder/reception_times.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <optional>

#include "decoder/station_log.h"

namespace kvt {

void ReceptionTimes::Clear() {
  // Memory the last load used is there already (fresh memory costs a page
  // fault per page): the vector is used again unless someone still holds it.
  if (times_.use_count() == 1) {
    times_->clear();
  } else {
    times_ = std::make_shared<std::vector<double>>();
  }
  lastTime_ = std::numeric_limits<double>::quiet_NaN();
}

void ReceptionTimes::Reserve(std::size_t records) {
  try {
    times_->reserve(records);
  } catch (const std::bad_alloc&) {
    // grows as it goes instead
  } catch (const std::length_error&) {
  }
}

void ReceptionTimes::AppendTime(std::int64_t unixMilliseconds) {
  lastTime_ = static_cast<double>(unixMilliseconds) / 1000.0;
  times_->push_back(lastTime_);
}

std::optional<std::int64_t> ReceptionTimes::Append(std::string_view timestamp) {
  const std::optional<std::int64_t> milliseconds = reader_.Read(timestamp);
  lastTime_ = milliseconds ? static_cast<double>(*milliseconds) / 1000.0 : std::numeric_limits<double>::quiet_NaN();
  times_->push_back(lastTime_);
  return milliseconds;
}

}  // namespace kvt
