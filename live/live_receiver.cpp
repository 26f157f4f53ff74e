/*
 * Ties the KissClient, the KissStreamDeframer and the LiveSession together. The client's bytes go
 * through the deframer back into OnKissFrame, which times each data frame and adds it to the
 * session. OnBytes then commits the session once per read. Telemetry frames wait in received_
 * until that commit succeeds, so the listener hears only of frames already in the log. A failed
 * commit sets failed_, and every later read is ignored.
 */
#include "live/live_receiver.h"

#include "decoder/frame_classification.h"
#include "decoder/station_log.h"

namespace kvt {
namespace {

constexpr std::uint8_t kDataCommand = 0x0;
constexpr std::uint8_t kTimestampCommand = 0x9;
constexpr std::size_t kTimestampSize = 8;

}  // namespace

LiveReceiver::LiveReceiver(std::string host, std::string port, std::optional<int> kissPort, LiveSession& session,
                           ReceiverListener& listener)
    : client_(std::move(host), std::move(port), *this),
      kissPort_(kissPort),
      session_(session),
      listener_(listener) {}

ReceiverCounts LiveReceiver::Counts() const {
  ReceiverCounts counts = counts_;
  counts.stream = stream_.Counts();
  return counts;
}

void LiveReceiver::OnConnected() { listener_.Connected(client_.Host(), client_.Port()); }

void LiveReceiver::OnBytes(std::span<const std::uint8_t> bytes) {
  if (failed_) return;
  stream_.Feed(bytes, *this);
  if (auto failure = session_.Commit()) {
    failed_ = true;
    // Pending telemetry is dropped untold, since the commit that would have logged it failed.
    received_.clear();
    listener_.RecordingFailed(*failure);
    return;
  }
  for (const Telemetry& frame : received_) listener_.TelemetryReceived(frame.receivedMs, frame.ax25);
  received_.clear();
}

void LiveReceiver::OnLost(const std::string& why, std::chrono::seconds retryIn) {
  // Clears the half frame and any stale modem timestamp, so neither carries over into the next
  // connection.
  stream_.Reset();
  modemTime_.reset();
  listener_.Lost(why, retryIn);
}

void LiveReceiver::OnKissFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
  // The high nibble is the KISS port (a radio channel), the low one the command.
  const int port = command >> 4;
  switch (command & 0x0F) {
    case kTimestampCommand:
      if (data.size() == kTimestampSize) {
        std::uint64_t milliseconds = 0;
        // Most significant byte first: eight bytes ending 0x01 0x00 give 256.
        for (const std::uint8_t b : data) milliseconds = (milliseconds << 8) | b;
        // A time our logs can hold, or the frame is timed as it arrives.
        if (milliseconds >= kEarliestReceptionMs && milliseconds < kLatestReceptionMs) {
          modemTime_ = static_cast<std::int64_t>(milliseconds);
        }
      }
      return;
    case kDataCommand:
      break;
    default:
      return;  // the modem's other commands carry no frames
  }
  // A timestamp serves exactly one data frame. It is cleared even when the port filter below skips
  // that frame, so it can never time a later one.
  const std::int64_t receivedMs = modemTime_.value_or(now());
  modemTime_.reset();
  if (kissPort_ && port != *kissPort_) return;

  ++counts_.frames;
  if (!session_.Add(receivedMs, data)) {
    // Named once a reception; the summary counts them all.
    if (counts_.notRecorded++ == 0) {
      listener_.Notice("frame of " + std::to_string(data.size()) + " bytes from " + client_.Host() +
                       " not recorded: longer than a log frame can hold");
    }
    return;
  }
  if (IsTelemetryAx25(data)) {
    ++counts_.telemetry;
    // The bytes are copied because data points into the deframer's frame buffer, which is cleared
    // as soon as this call returns.
    received_.push_back({receivedMs, std::vector<std::uint8_t>(data.begin(), data.end())});
  }
}

}  // namespace kvt
