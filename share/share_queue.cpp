// The on-disk queue of frames to share.

#include "share/share_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kvt {
namespace {

constexpr std::string_view kFirstLine = "zevorin-kvt shared frame 1\n";
constexpr std::string_view kFrameSuffix = ".frame";
constexpr std::string_view kTemporarySuffix = ".frame.tmp";
constexpr std::size_t kSequenceDigits = 16;
constexpr std::size_t kLargestFile = 64 * 1024;  // far above any frame's form

// The sequence of "<16 digits><suffix>", or nothing.
std::optional<std::uint64_t> SequenceOf(std::string_view name, std::string_view suffix) {
  if (name.size() != kSequenceDigits + suffix.size() || !name.ends_with(suffix)) return std::nullopt;
  std::uint64_t sequence = 0;
  for (std::size_t i = 0; i < kSequenceDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    sequence = sequence * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  return sequence;
}

std::string NameOf(std::uint64_t sequence) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llu", static_cast<unsigned long long>(sequence));
  return name + std::string(kFrameSuffix);
}

bool IsFormBody(std::string_view body) {
  return !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~%+=&").find(c) != std::string_view::npos;
  });
}

// The body of a frame file, or nothing when it is not one of ours.
std::optional<std::string> ReadFrameFile(const std::string& path) {
  // Not through a link, and not stuck on a named pipe; a folder fails at read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLargestFile) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (count < 0 || text.size() > kLargestFile || !text.starts_with(kFirstLine) || !text.ends_with('\n')) {
    return std::nullopt;
  }
  std::string body = text.substr(kFirstLine.size(), text.size() - kFirstLine.size() - 1);
  if (!IsFormBody(body)) return std::nullopt;
  return body;
}

std::optional<IoFailure> WriteAll(int fd, std::string_view text, const std::string& path) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return LastIoFailure(path);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::string ShareQueueFolder(const char* xdgDataHome, const char* home) {
  std::string data;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    data = xdgDataHome;
  } else if (home != nullptr && home[0] != '\0') {
    data = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return data + "/zevorin-kvt/share-queue";
}

std::string DefaultShareQueueFolder() { return ShareQueueFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

ShareQueue::ShareQueue(std::string folder) : folder_(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) throw ShareQueueError("cannot make the share queue folder " + folder_ + ": " + error.message());
  folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    const IoFailure failure = LastIoFailure(folder_);
    throw ShareQueueError("cannot open the share queue folder " + folder_ + ": " + failure.systemText);
  }
  // Two programs sending from one folder would send frames twice and could reuse a name.
  if (::flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
    const IoFailure failure = LastIoFailure(folder_);
    ::close(folderFd_);
    throw ShareQueueError("the share queue folder " + folder_ + " is in use by another running program (" +
                          failure.systemText + ")");
  }

  std::vector<std::pair<std::uint64_t, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (SequenceOf(name, kTemporarySuffix)) {
      // Half-written by a run that stopped inside Add: never accepted, so never promised.
      ::unlink(PathOf(name).c_str());
      continue;
    }
    const std::optional<std::uint64_t> sequence = SequenceOf(name, kFrameSuffix);
    if (!sequence || !ReadFrameFile(PathOf(name))) {
      ++ignored_;
      // A foreign file must not be overwritten by a later frame of ours.
      if (sequence) nextSequence_ = std::max(nextSequence_, *sequence + 1);
      continue;
    }
    found.emplace_back(*sequence, name);
    nextSequence_ = std::max(nextSequence_, *sequence + 1);
  }
  if (error) {
    ::close(folderFd_);
    throw ShareQueueError("cannot read the share queue folder " + folder_ + ": " + error.message());
  }
  std::sort(found.begin(), found.end());
  for (auto& [sequence, name] : found) names_.push_back(std::move(name));
}

ShareQueue::~ShareQueue() { ::close(folderFd_); }  // also releases the lock

std::optional<IoFailure> ShareQueue::Add(std::string_view body) {
  const std::string name = NameOf(nextSequence_);
  const std::string path = PathOf(name);
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return LastIoFailure(temporary);
  std::optional<IoFailure> failure = WriteAll(fd, std::string(kFirstLine) + std::string(body) + "\n", temporary);
  if (!failure && ::fsync(fd) != 0) failure = LastIoFailure(temporary);
  if (::close(fd) != 0 && !failure) failure = LastIoFailure(temporary);
  if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = LastIoFailure(path);
  if (failure) {
    ::unlink(temporary.c_str());
    return failure;
  }
  ++nextSequence_;
  names_.push_back(name);
  // The rename itself is on disk only once the folder is flushed.
  if (::fsync(folderFd_) != 0) return LastIoFailure(folder_);
  return std::nullopt;
}

std::optional<std::string> ShareQueue::Front() {
  if (names_.empty()) return std::nullopt;
  std::optional<std::string> body = ReadFrameFile(PathOf(names_.front()));
  if (!body) {
    ++ignored_;
    names_.pop_front();
  }
  return body;
}

std::vector<std::string> ShareQueue::FrontBodies(std::size_t count) {
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < names_.size() && bodies.size() < count;) {
    if (std::optional<std::string> body = ReadFrameFile(PathOf(names_[i]))) {
      bodies.push_back(std::move(*body));
      ++i;
    } else {
      ++ignored_;
      names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return bodies;
}

std::optional<IoFailure> ShareQueue::RemoveFront() {
  if (names_.empty()) return std::nullopt;
  const std::string path = PathOf(names_.front());
  names_.pop_front();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return LastIoFailure(path);
  return std::nullopt;
}

}  // namespace kvt
