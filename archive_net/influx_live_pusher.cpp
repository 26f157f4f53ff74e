// The background pusher of live frames to InfluxDB.

#include "archive_net/influx_live_pusher.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <utility>

#include "archive/influx_line.h"
#include "decoder/frame_layout.h"
#include "share/sids_form.h"

namespace kvt {
namespace {

// Where the payload starts in an AX.25 frame: the frame buffer's positions count the KISS command byte as 1.
constexpr std::size_t kAx25PayloadIndex = kPayloadPosition - 2;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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
  std::optional<Payload> payload;
  std::optional<std::string> station;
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
    } else if (name == "payload") {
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
  record.payload = *payload;
  if (!station->empty()) record.stations.push_back(*station);
  return record;
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lines the server can never take (a bad line, a batch too large): trying again would not help.
bool RefusedForGood(long status) { return status == 400 || status == 413; }

}  // namespace

std::string DefaultInfluxQueueFolder() {
  const std::string shareQueue = DefaultShareQueueFolder();
  if (shareQueue.empty()) return {};
  return std::filesystem::path(shareQueue).parent_path() / "influx-queue";
}

std::string LiveFrameEntry(std::int64_t receivedMs, const Payload& payload, std::string_view station) {
  return "time=" + std::to_string(receivedMs) + "&payload=" + HexText({payload.begin(), payload.end()}) +
         "&station=" + FormEncoded(station);
}

InfluxLivePusher::InfluxLivePusher(InfluxTarget target, std::string station, std::string queueFolder,
                                   LivePushOptions options)
    : writer_(std::move(target), options.timeouts),
      station_(std::move(station)),
      options_(options),
      queue_(std::move(queueFolder)),
      retryDelay_(options.firstRetryDelay) {
  counts_.queued = queue_.Size();
  worker_ = std::thread(&InfluxLivePusher::Work, this);
}

InfluxLivePusher::~InfluxLivePusher() { Stop(); }

void InfluxLivePusher::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopBy_ = SteadyMs() + options_.stopGrace.count();
  wake_.notify_all();
  worker_.join();
}

bool InfluxLivePusher::Submit(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  std::lock_guard lock(mutex_);
  if (ax25.size() < kAx25PayloadIndex + kPayloadSize) {
    messages_.push_back("a frame too short for telemetry was not pushed");
    return false;
  }
  Payload payload{};
  std::copy_n(ax25.begin() + kAx25PayloadIndex, kPayloadSize, payload.begin());
  if (const std::optional<IoFailure> failure = queue_.Add(LiveFrameEntry(receivedMs, payload, station_))) {
    messages_.push_back("a frame could not be stored for pushing: " + failure->path + ": " + failure->systemText);
    return false;
  }
  counts_.queued = queue_.Size();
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
    wake_.wait(lock, [this] { return stopping_ || !queue_.Empty(); });
    // The frames of one second go out together.
    wake_.wait_for(lock, options_.batchInterval, [this] { return stopping_.load(); });
    // At a stop, what waits goes out while the grace lasts; the rest stays on disk.
    if (stopping_ && (queue_.Empty() || SteadyMs() >= stopBy_)) return;
    const std::vector<std::string> entries = queue_.FrontBodies(options_.batchFrames);
    std::string lines;
    for (const std::string& entry : entries) {
      if (const std::optional<ArchivedRecord> record = RecordOfEntry(entry)) AppendInfluxLines(lines, *record);
    }
    if (lines.empty()) {
      // Nothing of ours in them (queue files written by someone else): they leave the queue.
      if (!entries.empty()) {
        messages_.push_back("files in " + queue_.Folder() + " that hold no frame of ours were removed");
      }
      RemoveFront(entries.size());
      counts_.queued = queue_.Size();
      continue;
    }
    lock.unlock();
    const InfluxWrite write = writer_.Write(lines, [this] { return SteadyMs() >= stopBy_; });
    lock.lock();
    if (write.outcome == InfluxWrite::Outcome::Stopped) return;
    Settle(write, entries.size());
    counts_.queued = queue_.Size();
    if (write.outcome != InfluxWrite::Outcome::Written && !RefusedForGood(write.status)) {
      if (stopping_) return;
      wake_.wait_for(lock, retryDelay_, [this] { return stopping_.load(); });
      retryDelay_ = std::min(retryDelay_ * 2, options_.longestRetryDelay);
    }
  }
}

void InfluxLivePusher::Settle(const InfluxWrite& write, std::size_t frames) {
  if (write.outcome == InfluxWrite::Outcome::Written) {
    RemoveFront(frames);
    counts_.pushed += frames;
    retryDelay_ = options_.firstRetryDelay;
    if (!toldTrouble_.empty()) messages_.push_back("the server takes frames again");
    toldTrouble_.clear();
    return;
  }
  if (RefusedForGood(write.status)) {
    RemoveFront(frames);
    counts_.dropped += frames;
    retryDelay_ = options_.firstRetryDelay;
    if (toldRefusals_.insert(write.status).second) messages_.push_back("the server refused frames: " + write.message);
    return;
  }
  const std::string trouble = write.outcome == InfluxWrite::Outcome::Unreachable
                                  ? write.message
                                  : "the server does not take frames now: " + write.message;
  if (trouble != toldTrouble_) {
    messages_.push_back(trouble + "; the frames wait in the queue and are pushed later");
    toldTrouble_ = trouble;
  }
}

void InfluxLivePusher::RemoveFront(std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    if (const std::optional<IoFailure> failure = queue_.RemoveFront()) {
      messages_.push_back(
          "a pushed frame could not be removed from the queue and will be pushed again at the next start: " +
          failure->path + ": " + failure->systemText);
    }
  }
}

}  // namespace kvt
