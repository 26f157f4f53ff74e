// The background sender of queued frames.

#include "share/frame_sharer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kvt {
namespace {

std::string StatusText(const PostAnswer& answer) {
  std::string text = std::to_string(answer.status);
  if (!answer.reason.empty()) text += " " + answer.reason;
  if (!answer.firstBodyLine.empty()) text += ": " + answer.firstBodyLine;
  return text;
}

// Checked before the queue folder is made or locked.
ShareSettings Complete(ShareSettings settings) {
  if (!settings.Ready()) throw std::invalid_argument("the settings for sharing frames are not complete");
  return settings;
}

}  // namespace

FrameSharer::FrameSharer(ShareSettings settings, std::string queueFolder, SharerOptions options)
    : settings_(Complete(std::move(settings))),
      options_(options),
      queue_(std::move(queueFolder)),
      retryDelay_(options.firstRetryDelay) {
  worker_ = std::thread(&FrameSharer::Work, this);
}

FrameSharer::~FrameSharer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  poster_.Interrupt();
  worker_.join();
}

bool FrameSharer::Submit(const SharedFrame& frame) {
  const std::string body = SidsFormBody(settings_, frame);
  std::lock_guard lock(mutex_);
  if (const std::optional<IoFailure> failure = queue_.Add(body)) {
    messages_.push_back("a frame could not be stored for sharing: " + failure->path + ": " + failure->systemText);
    return false;
  }
  wake_.notify_one();
  return true;
}

ShareCounts FrameSharer::Counts() const {
  std::lock_guard lock(mutex_);
  return ShareCounts{sent_, static_cast<int>(queue_.Size()), failed_, queue_.Ignored()};
}

std::vector<std::string> FrameSharer::TakeMessages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

FrameSharer::Verdict FrameSharer::VerdictOf(long status) {
  if (status >= 200 && status < 300) return Verdict::Delivered;
  if (status >= 300 && status < 400) return Verdict::Moved;
  // "Request Timeout" and "Too Many Requests" ask to come back later.
  if (status >= 400 && status < 500 && status != 408 && status != 429) return Verdict::Refused;
  return Verdict::TryAgain;
}

void FrameSharer::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.Empty(); });
    if (stopping_) return;
    const std::optional<std::string> body = queue_.Front();
    if (!body) {
      messages_.push_back("a frame in " + queue_.Folder() + " could no longer be read; it stays there unsent");
      continue;
    }
    lock.unlock();
    const PostAnswer answer = poster_.Post(settings_.url, *body, options_.timeouts);
    lock.lock();
    if (answer.interrupted) return;
    switch (VerdictOf(answer.status)) {
      case Verdict::Delivered: Deliver(); break;
      case Verdict::Refused: Refuse(answer); break;
      case Verdict::Moved:
        // Only the user can follow it: asking often would not help.
        TellMoved(answer);
        wake_.wait_for(lock, options_.longestRetryDelay, [this] { return stopping_; });
        break;
      case Verdict::TryAgain:
        TellTrouble(answer);
        wake_.wait_for(lock, retryDelay_, [this] { return stopping_; });
        retryDelay_ = std::min(retryDelay_ * 2, options_.longestRetryDelay);
        break;
    }
  }
}

void FrameSharer::Deliver() {
  RemoveFront();
  ++sent_;
  retryDelay_ = options_.firstRetryDelay;
  if (!toldTrouble_.empty()) messages_.push_back("the server takes frames again");
  toldTrouble_.clear();
}

void FrameSharer::Refuse(const PostAnswer& answer) {
  RemoveFront();
  ++failed_;
  retryDelay_ = options_.firstRetryDelay;  // the server answers
  if (toldRefusals_.insert(answer.status).second) {
    messages_.push_back("the server refused a frame: " + StatusText(answer));
  }
}

void FrameSharer::TellTrouble(const PostAnswer& answer) {
  const std::string trouble = answer.status == 0 ? "no answer from " + UrlToShow(settings_.url) + ": " + answer.failure
                                                 : "the server does not take frames now: " + StatusText(answer);
  if (trouble != toldTrouble_) {
    messages_.push_back(trouble + "; the frames wait in the queue and are sent later");
    toldTrouble_ = trouble;
  }
}

void FrameSharer::TellMoved(const PostAnswer& answer) {
  std::string status = std::to_string(answer.status);
  if (!answer.reason.empty()) status += " " + answer.reason;
  const std::string trouble =
      answer.location.empty()
          ? "the database has moved (" + status + ", no new address given)"
          : "the database has moved to " + UrlToShow(answer.location) + " (" + status + ")";
  if (trouble != toldTrouble_) {
    messages_.push_back(trouble + "; the frames wait in the queue until the URL is changed");
    toldTrouble_ = trouble;
  }
}

void FrameSharer::RemoveFront() {
  if (const std::optional<IoFailure> failure = queue_.RemoveFront()) {
    messages_.push_back("a shared frame could not be removed from the queue and will be sent again at the next start: " +
                        failure->path + ": " + failure->systemText);
  }
}

}  // namespace kvt
