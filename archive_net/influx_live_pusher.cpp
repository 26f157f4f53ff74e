// The background pusher of live frames to InfluxDB.

#include "archive_net/influx_live_pusher.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "archive/influx_line.h"
#include "base/station_name.h"
#include "base/unique_fd.h"
#include "decoder/frame_layout.h"
#include "share/sids_form.h"

namespace kvt {
namespace {

// Where the payload starts in an AX.25 frame: the frame buffer's positions count the KISS command byte as 1.
constexpr std::size_t kAx25PayloadIndex = kPayloadPosition - 2;

// Milliseconds whose frames are still counted: a modem's time may go back a little.
constexpr std::size_t kNumberedMilliseconds = 256;

// −1 for anything that is no hex digit, in either case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes form encoding: '+' becomes a space and "%XX" becomes one byte. A cut or bad escape gives
// nothing. For example "a%4" fails, since no two digits follow the '%'.
std::optional<std::string> FormDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The record of a queue entry (see LiveFrameEntry), or nothing when it is none.
std::optional<ArchivedRecord> RecordOfEntry(std::string_view entry) {
  std::optional<std::int64_t> time;
  std::uint32_t number = 0;
  std::optional<Payload> payload;
  std::optional<std::string> station;
  // Fields are split on '&' and unknown names are skipped. A field without '=' makes the whole
  // entry none. "number" may be absent and then means 0; time, payload and station are required.
  while (!entry.empty()) {
    const std::size_t end = std::min(entry.find('&'), entry.size());
    const std::string_view field = entry.substr(0, end);
    entry.remove_prefix(std::min(end + 1, entry.size()));
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    if (name == "time") {
      std::int64_t ms = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
      if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
      time = ms;
    } else if (name == "number") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    } else if (name == "payload") {
      // The payload must be exactly 2 × kPayloadSize hex digits, two per byte.
      if (value.size() != 2 * kPayloadSize) return std::nullopt;
      Payload bytes{};
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
      }
      payload = bytes;
    } else if (name == "station") {
      station = FormDecoded(value);
      if (!station) return std::nullopt;
    }
  }
  if (!time || !payload || !station) return std::nullopt;
  ArchivedRecord record;
  record.timeMs = time;
  record.numberInMs = number;
  record.payload = *payload;
  // Queued by an earlier version, it may be as long and as many lines as the comment was.
  if (std::string name = StationName(*station); !name.empty()) record.stations.push_back(std::move(name));
  return record;
}

// A monotonic clock, used only for the stop deadline, so that a change of wall-clock time cannot
// shorten or stretch the grace.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// 16 hex digits of the URL's 64-bit FNV-1a hash: a folder name of any URL.
std::string QueueName(const std::string& shownUrl) {
  // The same URL always gives the same folder name. 16 digits plus the terminating NUL fill the 17
  // chars.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : shownUrl) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// Another program holds the folder's lock.
bool InUse(const std::string& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // True only when the folder opens and the lock fails because someone holds it. A lock taken here
  // is let go when fd closes.
  return fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

ShareQueue OpenQueue(const std::string& folder, const std::string& shownUrl) {
  try {
    return ShareQueue(folder);
  } catch (const ShareQueueError&) {
    // Without another holder, the queue's own error is thrown unchanged.
    if (!InUse(folder)) throw;
    // Two programs pushing from one queue would push frames twice.
    throw ShareQueueError("another running program pushes to " + shownUrl + " through the queue " + folder +
                          "; one at a time can");
  }
}

// Frames an earlier version left in the folder of all queues: whose URL they were for, it did not note.
std::size_t FramesWithoutUrl(const std::string& queuesFolder) {
  std::error_code error;
  std::size_t frames = 0;
  // With the error_code overloads an unreadable folder counts 0 frames and throws nothing. Only
  // .frame files directly in the folder of all queues count, not those in a queue's own folder.
  for (const auto& entry : std::filesystem::directory_iterator(queuesFolder, error)) {
    frames += entry.path().extension() == ".frame" && entry.is_regular_file(error);
  }
  return frames;
}

}  // namespace

std::string DefaultInfluxQueueFolder() {
  const std::string shareQueue = DefaultShareQueueFolder();
  // No share queue folder means no influx queue either. Otherwise it is the sibling
  // "influx-queue".
  if (shareQueue.empty()) return {};
  return std::filesystem::path(shareQueue).parent_path() / "influx-queue";
}

std::string InfluxQueueOf(const std::string& queuesFolder, const std::string& shownUrl) {
  return queuesFolder + "/" + QueueName(shownUrl);
}

// Writes the format RecordOfEntry reads. The station goes through FormEncoded, which FormDecoded
// undoes on reading.
std::string LiveFrameEntry(std::int64_t receivedMs, std::uint32_t numberInMs, const Payload& payload,
                           std::string_view station) {
  return "time=" + std::to_string(receivedMs) + "&number=" + std::to_string(numberInMs) +
         "&payload=" + HexText({payload.begin(), payload.end()}) + "&station=" + FormEncoded(station);
}

// queue_ is built from writer_.Target(), so writer_ must be built before it.
InfluxLivePusher::InfluxLivePusher(InfluxTarget target, std::string station, const std::string& queuesFolder,
                                   LivePushOptions options)
    : writer_(std::move(target), options.timeouts),
      station_(StationName(station)),
      options_(options),
      queue_(OpenQueue(InfluxQueueOf(queuesFolder, writer_.Target().shownUrl), writer_.Target().shownUrl)),
      retryDelay_(options.firstRetryDelay) {
  const std::string& url = writer_.Target().shownUrl;
  // For people looking into the folder; the name alone decides.
  std::error_code error;
  // Written only when absent, so a later run never rewrites it.
  if (!std::filesystem::exists(queue_.Folder() + "/url", error)) std::ofstream(queue_.Folder() + "/url") << url << '\n';
  if (const std::size_t frames = FramesWithoutUrl(queuesFolder); frames > 0) {
    messages_.push_back(std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                        " an earlier version queued for a URL it did not note wait in " + queuesFolder +
                        ": to push them to " + url + ", move them into " + queue_.Folder() +
                        " while no --influx run is under way");
  }
  counts_.queued = queue_.Size();
  // The worker starts last, after queue_ and counts_ are ready, since it reads both under the
  // mutex.
  worker_ = std::thread(&InfluxLivePusher::Work, this);
}

InfluxLivePusher::~InfluxLivePusher() { Stop(); }

void InfluxLivePusher::Stop() {
  // A second Stop, or the destructor after Stop, finds no joinable worker and returns.
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker that checked its wait condition cannot miss the change
    // and sleep on.
    stopping_ = true;
  }
  // The grace deadline that both Work's exit and WriteBatch's stop test compare against.
  stopBy_ = SteadyMs() + options_.stopGrace.count();
  wake_.notify_all();
  worker_.join();
}

bool InfluxLivePusher::Submit(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  std::lock_guard lock(mutex_);
  // The frame must reach past the payload's last byte. Shorter frames are refused with a message,
  // and the call returns false.
  if (ax25.size() < kAx25PayloadIndex + kPayloadSize) {
    messages_.push_back("a frame too short for telemetry was not pushed");
    return false;
  }
  Payload payload{};
  std::copy_n(ax25.begin() + kAx25PayloadIndex, kPayloadSize, payload.begin());
  // Counts frames per millisecond. Past kNumberedMilliseconds entries one is erased: the one at
  // begin(), or the one after it when begin() is the entry just added, so the new millisecond
  // keeps its count.
  const auto [counted, inserted] = nextNumber_.try_emplace(receivedMs, 0);
  if (inserted && nextNumber_.size() > kNumberedMilliseconds) {
    nextNumber_.erase(nextNumber_.begin() == counted ? std::next(counted) : nextNumber_.begin());
  }
  std::uint32_t& next = counted->second;
  // Once kInfluxNumbersInMs numbers of one millisecond are used, further frames of it are dropped
  // and counted.
  if (next == kInfluxNumbersInMs) {
    ++counts_.dropped;
    TellRefusal(-1, "more frames in one millisecond than InfluxDB can tell apart were not pushed");
    return false;
  }
  const std::uint32_t number = next++;
  if (const std::optional<IoFailure> failure = queue_.Add(LiveFrameEntry(receivedMs, number, payload, station_))) {
    messages_.push_back("a frame could not be stored for pushing: " + failure->path + ": " + failure->systemText);
    return false;
  }
  counts_.queued = queue_.Size();
  // Wakes the worker, which may be waiting for a first frame.
  wake_.notify_one();
  return true;
}

LivePushCounts InfluxLivePusher::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::vector<std::string> InfluxLivePusher::TakeMessages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

void InfluxLivePusher::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    // The lock is held throughout, except during the post below.
    wake_.wait(lock, [this] { return stopping_ || !queue_.Empty(); });
    // The frames of one second go out together.
    wake_.wait_for(lock, options_.batchInterval, [this] { return stopping_.load(); });
    // At a stop, what waits goes out while the grace lasts; the rest stays on disk.
    if (stopping_ && (queue_.Empty() || SteadyMs() >= stopBy_)) return;
    // At most batchFrames entries from the front. They leave the queue only after Settle, or at
    // once when nothing in them can be posted.
    const std::vector<std::string> entries = queue_.FrontBodies(options_.batchFrames);
    std::vector<std::string> lines;
    std::size_t ours = 0;
    for (const std::string& entry : entries) {
      // An entry that is no record is counted neither as ours nor as a line, but it is removed
      // together with the batch.
      const std::optional<ArchivedRecord> record = RecordOfEntry(entry);
      if (!record) continue;
      ++ours;
      std::string line;
      if (AppendInfluxLines(line, *record) > 0) lines.push_back(std::move(line));
    }
    // Records whose time AppendInfluxLines could not turn into a line.
    const std::size_t unplaced = ours - lines.size();  // at a time InfluxDB cannot hold
    if (lines.empty()) {
      // Nothing to post (queue files written by someone else, times out of reach): they leave the queue.
      if (ours == 0 && !entries.empty()) {
        messages_.push_back("files in " + queue_.Folder() + " that hold no frame of ours were removed");
      }
      DropUnplaced(unplaced);
      RemoveFront(entries.size());
      counts_.queued = queue_.Size();
      continue;
    }
    lock.unlock();
    // The lock is let go during the post so Submit is not blocked. The post stops once the grace
    // after Stop is over.
    const BatchWrite write = WriteBatch(writer_, lines, [this] { return SteadyMs() >= stopBy_; });
    lock.lock();
    // A stopped post leaves the entries on disk for the next start.
    if (write.write.outcome == InfluxWrite::Outcome::Stopped) return;
    Settle(write, entries.size(), lines.size(), unplaced);
    counts_.queued = queue_.Size();
    if (write.write.outcome != InfluxWrite::Outcome::Written) {
      if (stopping_) return;
      // After a failed post the worker waits retryDelay_, which then doubles up to
      // longestRetryDelay. For example 1 s, 2 s, 4 s, and so on to the cap. A stop cuts the wait
      // short.
      wake_.wait_for(lock, retryDelay_, [this] { return stopping_.load(); });
      retryDelay_ = std::min(retryDelay_ * 2, options_.longestRetryDelay);
    }
  }
}

void InfluxLivePusher::Settle(const BatchWrite& write, std::size_t frames, std::size_t lines, std::size_t unplaced) {
  if (write.write.outcome == InfluxWrite::Outcome::Written) {
    DropUnplaced(unplaced);
    // On success every entry of the batch leaves the queue: the refused lines, the unplaced ones
    // and the unreadable ones too.
    RemoveFront(frames);
    counts_.pushed += lines - write.refused.size();
    counts_.dropped += write.refused.size();
    for (const BatchWrite::Refused& refused : write.refused) {
      TellRefusal(refused.status, "the server refused frames: " + refused.reason);
    }
    retryDelay_ = options_.firstRetryDelay;
    if (!toldTrouble_.empty()) messages_.push_back("the server takes frames again");
    toldTrouble_.clear();
    return;
  }
  const InfluxWrite& failure = write.write;
  const std::string trouble = failure.outcome == InfluxWrite::Outcome::Unreachable
                                  ? failure.message
                                  : "the server does not take frames now: " + failure.message;
  // Each distinct trouble is told once, until it changes or a post succeeds.
  if (trouble != toldTrouble_) {
    messages_.push_back(trouble + "; the frames wait in the queue and are pushed later");
    toldTrouble_ = trouble;
  }
}

void InfluxLivePusher::DropUnplaced(std::size_t frames) {
  if (frames == 0) return;
  counts_.dropped += frames;
  TellRefusal(0, "frames at a time InfluxDB cannot hold (it holds " + std::string(kInfluxTimeRange) +
                     ") were not pushed");
}

// Each status is told only once in a pusher's life. −1 stands for too many frames in one
// millisecond and 0 for times InfluxDB cannot hold.
void InfluxLivePusher::TellRefusal(long status, const std::string& text) {
  if (toldRefusals_.insert(status).second) messages_.push_back(text);
}

void InfluxLivePusher::RemoveFront(std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    // An entry that cannot be removed stays at the front of the queue on disk. The loop still
    // tries each of the `frames` removals.
    if (const std::optional<IoFailure> failure = queue_.RemoveFront()) {
      messages_.push_back(
          "a pushed frame could not be removed from the queue and will be pushed again at the next start: " +
          failure->path + ": " + failure->systemText);
    }
  }
}

}  // namespace kvt
