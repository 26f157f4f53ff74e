/*
 * Classifies a completed frame in the frame buffer. It finds the timestamp of a timestamp frame,
 * binary first and text as fallback, tests whether a data frame or a bare AX.25 frame has the
 * telemetry addresses, and copies a telemetry payload. The address test shifts each callsign byte
 * right by one and needs the SSID bits to be zero.
 */
#include "decoder/frame_classification.h"

#include <algorithm>

#include "decoder/station_log.h"

namespace kvt {
namespace {

constexpr std::uint8_t kSsidBits = 0x1E;

// With both callsigns six characters long, the byte-by-byte comparison needs no handling of
// padding spaces.
static_assert(sizeof kTelemetrySource - 1 == kCallsignLength && sizeof kTelemetryDestination - 1 == kCallsignLength,
              "full-length callsigns: no padding spaces to trim");

// The address field at `field` (6 callsign bytes, then the SSID byte).
bool AddressIs(const std::uint8_t* field, const char (&callsign)[kCallsignLength + 1]) {
  for (int i = 0; i < kCallsignLength; ++i) {
    // Shifting right drops bit 0, so 'R' (0x52) matches both 0xA4 and 0xA5.
    if ((field[i] >> 1) != static_cast<std::uint8_t>(callsign[i])) return false;
  }
  return (field[kSsidOffset] & kSsidBits) == 0;
}

constexpr int kBinaryTimestampLength = 10;

}  // namespace

std::string_view TimestampText(const FrameBuffer& frame) {
  const auto* first = frame.At(1);
  const auto* last = frame.At(frame.length);  // the last position, left out
  // The search includes the last position. A 0xF0 found there, or none found (the result is last +
  // 1), both give the empty text.
  const auto* noLayer3 = std::find(first, last + 1, kNoLayer3);
  if (noLayer3 >= last) return {};
  // With length 20 and the 0xF0 at position 5, the text is positions 6..19, 14 bytes.
  return {reinterpret_cast<const char*>(noLayer3 + 1), static_cast<std::size_t>(last - (noLayer3 + 1))};
}

std::optional<std::int64_t> BinaryTimestamp(const FrameBuffer& frame) {
  if (frame.length != kBinaryTimestampLength) return std::nullopt;
  std::uint64_t milliseconds = 0;
  // Position 1 is the command byte and position 10 is the closing position, so the eight time
  // bytes are 2..9, most significant first.
  for (int position = 2; position <= 9; ++position) milliseconds = (milliseconds << 8) | frame[position];
  if (milliseconds < kEarliestReceptionMs || milliseconds >= kLatestReceptionMs) return std::nullopt;
  return static_cast<std::int64_t>(milliseconds);
}

std::optional<std::int64_t> AssignTimestamp(const FrameBuffer& frame, std::string& timestamp) {
  const std::optional<std::int64_t> milliseconds = BinaryTimestamp(frame);
  if (milliseconds) {
    timestamp = ReceptionText(*milliseconds);
  } else {
    // assign copies the view, so the timestamp outlives the frame buffer's next contents.
    timestamp.assign(TimestampText(frame));
  }
  // A value comes back only for a binary timestamp, so callers can tell the two kinds apart.
  return milliseconds;
}

bool IsTelemetryFrame(const FrameBuffer& frame) {
  return frame.length == kTelemetryFrameLength &&
         AddressIs(frame.At(kDestinationPosition), kTelemetryDestination) &&
         AddressIs(frame.At(kSourcePosition), kTelemetrySource);
}

bool IsTelemetryAx25(std::span<const std::uint8_t> ax25) {
  // The frame's positions less the command byte before it and the FEND after it.
  constexpr std::size_t kAx25Size = kTelemetryFrameLength - 2;
  // AX.25 indices are frame positions less 2, one for the missing command byte and one for 1-based
  // counting: the destination at position 2 is index 0, the source at 9 is index 7.
  return ax25.size() == kAx25Size && AddressIs(ax25.data() + kDestinationPosition - 2, kTelemetryDestination) &&
         AddressIs(ax25.data() + kSourcePosition - 2, kTelemetrySource);
}

Payload PayloadOf(const FrameBuffer& frame) {
  Payload payload;
  std::copy_n(frame.At(kPayloadPosition), kPayloadSize, payload.begin());
  return payload;
}

}  // namespace kvt
