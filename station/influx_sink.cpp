/*
 * Stops the influx pusher and reports what it did: Close keeps the pusher's last messages plus a
 * count line, and TakeNews hands those over once, ahead of anything newer.
 */
#include "station/influx_sink.h"

namespace kvt {

void InfluxSink::Close() {
  pusher_->Stop();
  last_ = pusher_->TakeMessages();
  const LivePushCounts counts = pusher_->Counts();
  last_.push_back(std::to_string(counts.pushed) + " records pushed" +
                  (counts.dropped > 0 ? ", " + std::to_string(counts.dropped) + " refused" : std::string()) +
                  (counts.queued > 0 ? ", " + std::to_string(counts.queued) + " wait in the queue for the next start"
                                     : std::string()));
}

std::vector<std::string> InfluxSink::TakeNews() {
  // Messages kept at Close come first, so the count line precedes none of the pusher's later news.
  std::vector<std::string> news = pusher_->TakeMessages();
  news.insert(news.begin(), last_.begin(), last_.end());
  last_.clear();
  return news;
}

}  // namespace kvt
