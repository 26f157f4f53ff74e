#pragma once
// Shares received frames with a telemetry database in the background: Submit
// puts a frame in the queue on disk and returns; one worker thread posts the
// queue's frames in order. The receive loop and the window never wait for
// the network, and a stop never loses a queued frame.
//
// Answers: 2xx delivered; 4xx refused for good (told once per status), except
// 408 and 429, which like 5xx, no answer or a timeout keep the frame and try
// it again after a delay that doubles up to a ceiling. 3xx: the database has
// moved (told once, with its new address); the frames stay queued and are
// tried again only after the ceiling, as the user has to change the URL.
// Messages show the URL without its user name and password.
//
// Delivery is at least once: a frame whose answer was lost (a timeout after
// the server took it, a stop during the request) is sent again. The
// database takes that: it keeps one copy of identical frames from a station.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "share/form_poster.h"
#include "share/share_counts.h"
#include "share/share_queue.h"
#include "share/share_settings.h"
#include "share/sids_form.h"

namespace kvt {

struct SharerOptions {
  PostTimeouts timeouts;
  std::chrono::milliseconds firstRetryDelay{2'000};
  std::chrono::milliseconds longestRetryDelay{300'000};
};

class FrameSharer {
 public:
  // Opens the queue folder (see ShareQueue) and starts sending what waits
  // there. Throws ShareQueueError for the folder, std::invalid_argument when
  // the settings are not Ready().
  FrameSharer(ShareSettings settings, std::string queueFolder, SharerOptions options = {});
  // Ends a request under way and returns; the frames not yet taken stay on disk.
  ~FrameSharer();
  FrameSharer(const FrameSharer&) = delete;
  FrameSharer& operator=(const FrameSharer&) = delete;

  // Stores the frame on disk, then returns at once. false: it could not be
  // stored (a message says why).
  bool Submit(const SharedFrame& frame);

  // Thread-safe.
  ShareCounts Counts() const;
  // Thread-safe: what happened since the last call, for the user, oldest first.
  std::vector<std::string> TakeMessages();

 private:
  enum class Verdict { Delivered, Refused, Moved, TryAgain };
  static Verdict VerdictOf(long status);
  void Work();
  void Deliver();                               // with mutex_ held
  void Refuse(const PostAnswer& answer);        // with mutex_ held
  void TellTrouble(const PostAnswer& answer);   // with mutex_ held, once per passing trouble
  void TellMoved(const PostAnswer& answer);     // with mutex_ held, once per new address
  void RemoveFront();                           // with mutex_ held

  const ShareSettings settings_;
  const SharerOptions options_;
  FormPoster poster_;

  mutable std::mutex mutex_;  // guards everything below but worker_
  std::condition_variable wake_;
  ShareQueue queue_;
  int sent_ = 0;
  int failed_ = 0;
  std::vector<std::string> messages_;
  std::set<long> toldRefusals_;  // a refusal is told once per status
  std::string toldTrouble_;      // the passing trouble last told; empty while all is well
  std::chrono::milliseconds retryDelay_;
  bool stopping_ = false;

  std::thread worker_;  // last: starts when everything above exists
};

}  // namespace kvt
