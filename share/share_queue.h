#pragma once
// The frames waiting to be shared, one file each in a folder of the user's
// data: a frame is on disk before Add returns and leaves only by Remove, so a
// crash or a stop loses none. Frames left by an earlier run are found again,
// oldest first.
//
// The folder holds "<16-digit sequence>.frame" files, each two lines:
//   zevorin-kvt shared frame 1
//   <the form body to post, already URL-encoded>
// A new frame is written as "<name>.tmp", flushed to disk, then renamed.
// Anything else in the folder is left alone and only counted.

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_failure.h"

namespace kvt {

// "$XDG_DATA_HOME/zevorin-kvt/share-queue", else "$HOME/.local/share/zevorin-kvt/share-queue";
// empty when neither is set (a relative XDG_DATA_HOME counts as not set).
std::string ShareQueueFolder(const char* xdgDataHome, const char* home);
// The same from this process's environment.
std::string DefaultShareQueueFolder();

// The queue folder cannot be used: not made, not readable, or in use by another running program.
class ShareQueueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Not thread-safe: one owner calls it.
class ShareQueue {
 public:
  // Makes the folder if it is missing, locks it for this object's life and
  // reads what is waiting there. Throws ShareQueueError.
  explicit ShareQueue(std::string folder);
  ~ShareQueue();
  ShareQueue(const ShareQueue&) = delete;
  ShareQueue& operator=(const ShareQueue&) = delete;

  // Stores a frame's form body durably at the end of the queue. A failure of
  // the very last step (flushing the folder) leaves the frame queued, but
  // perhaps not safe from a crash of the machine.
  std::optional<IoFailure> Add(std::string_view body);

  bool Empty() const { return names_.empty(); }
  std::size_t Size() const { return names_.size(); }
  // The oldest frame's body; nothing (and the frame leaves the queue, its
  // file untouched and counted as ignored) when it can no longer be read as ours.
  std::optional<std::string> Front();
  // The bodies of the oldest frames, oldest first, at most `count` of them;
  // a frame that can no longer be read leaves the queue as in Front().
  std::vector<std::string> FrontBodies(std::size_t count);
  // Deletes the oldest frame's file: it was delivered or refused for good.
  std::optional<IoFailure> RemoveFront();

  // Files in the folder that are not frames of ours, or no longer readable ones.
  int Ignored() const { return ignored_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  int folderFd_ = -1;                // open for the lock and for flushing renames
  std::deque<std::string> names_;    // oldest first
  std::uint64_t nextSequence_ = 1;
  int ignored_ = 0;
};

}  // namespace kvt
