#include "import/reception_merge.h"

namespace kvt {

bool ReceptionMerge::Keep(const ExportFrame& frame) {
  // Frames kept longer ago than the window can no longer have copies.
  while (!recent_.empty() && recent_.front().receivedMs < frame.receivedMs - windowMs_) {
    const auto found = recentTimes_.find(recent_.front().ax25);
    if (found != recentTimes_.end() && found->second == recent_.front().receivedMs) recentTimes_.erase(found);
    recent_.pop_front();
  }
  const auto found = recentTimes_.find(frame.ax25);
  if (found != recentTimes_.end() && frame.receivedMs - found->second <= windowMs_) {
    ++merged_;
    return false;
  }
  recentTimes_[frame.ax25] = frame.receivedMs;
  recent_.push_back({frame.receivedMs, frame.ax25});
  return true;
}

}  // namespace kvt
