#include "decoder/frame_classification.h"

#include <algorithm>

namespace kvt {

std::string_view TimestampText(const DecodingState& state) {
  const auto* first = state.FrameBuffer.data() + 1;
  const auto* last = state.FrameBuffer.data() + state.FrameLength;  // the last position, left out
  const auto* noLayer3 = std::find(first, last + 1, kNoLayer3);
  if (noLayer3 >= last) return {};
  return {reinterpret_cast<const char*>(noLayer3 + 1), static_cast<std::size_t>(last - (noLayer3 + 1))};
}

std::string DecodeAddress(const DecodingState& state, int position) {
  char call[kCallsignLength];
  for (int i = 0; i < kCallsignLength; ++i) call[i] = static_cast<char>(state.FrameBuffer[position + i] >> 1);
  int first = 0;
  int last = kCallsignLength;
  while (first < last && call[first] == ' ') ++first;
  while (last > first && call[last - 1] == ' ') --last;
  std::string text(call + first, call + last);

  // Bits 0x80 and 0x01 of the SSID byte are not part of the SSID.
  const int ssid = (state.FrameBuffer[position + kCallsignLength] & 0x1E) / 2;
  if (ssid > 0) {
    text += '-';
    if (ssid >= 10) text += '1';
    text += static_cast<char>('0' + ssid % 10);
  }
  return text;
}

bool IsTelemetryFrame(const DecodingState& state) {
  return state.FrameLength == kTelemetryFrameLength &&
         DecodeAddress(state, kDestinationPosition) == kTelemetryDestination &&
         DecodeAddress(state, kSourcePosition) == kTelemetrySource;
}

Payload PayloadOf(const DecodingState& state) {
  Payload payload;
  std::copy_n(state.FrameBuffer.begin() + kPayloadPosition, kPayloadSize, payload.begin());
  return payload;
}

}  // namespace kvt
