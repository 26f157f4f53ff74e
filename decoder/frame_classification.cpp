#include "decoder/frame_classification.h"

#include <algorithm>

namespace kvt {
namespace {

constexpr std::uint8_t kSsidBits = 0x1E;

static_assert(sizeof kTelemetrySource - 1 == kCallsignLength && sizeof kTelemetryDestination - 1 == kCallsignLength,
              "full-length callsigns: no padding spaces to trim");

bool AddressIs(const FrameBuffer& frame, int position, const char (&callsign)[kCallsignLength + 1]) {
  for (int i = 0; i < kCallsignLength; ++i) {
    if ((frame[position + i] >> 1) != static_cast<std::uint8_t>(callsign[i])) return false;
  }
  return (frame[position + kSsidOffset] & kSsidBits) == 0;
}

}  // namespace

std::string_view TimestampText(const FrameBuffer& frame) {
  const auto* first = frame.At(1);
  const auto* last = frame.At(frame.length);  // the last position, left out
  const auto* noLayer3 = std::find(first, last + 1, kNoLayer3);
  if (noLayer3 >= last) return {};
  return {reinterpret_cast<const char*>(noLayer3 + 1), static_cast<std::size_t>(last - (noLayer3 + 1))};
}

bool IsTelemetryFrame(const FrameBuffer& frame) {
  return frame.length == kTelemetryFrameLength && AddressIs(frame, kDestinationPosition, kTelemetryDestination) &&
         AddressIs(frame, kSourcePosition, kTelemetrySource);
}

Payload PayloadOf(const FrameBuffer& frame) {
  Payload payload;
  std::copy_n(frame.At(kPayloadPosition), kPayloadSize, payload.begin());
  return payload;
}

}  // namespace kvt
