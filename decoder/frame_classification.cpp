#include "decoder/frame_classification.h"

#include <algorithm>

namespace kvt {

std::string TimestampText(const DecodingState& state) {
  const int length = state.FrameLength;
  int j = 1;
  while (j <= length && state.FrameBuffer[j] != kNoLayer3) ++j;
  // From the byte after the first 0xF0 up to, not including, the last position.
  std::string text;
  for (int i = j + 1; i <= length - 1; ++i) text.push_back(static_cast<char>(state.FrameBuffer[i]));
  return text;
}

std::string DecodeAddress(const DecodingState& state, int position) {
  std::string call;
  for (int i = 0; i < kCallsignLength; ++i) {
    call.push_back(static_cast<char>(state.FrameBuffer[position + i] >> 1));
  }
  const auto first = call.find_first_not_of(' ');
  call = (first == std::string::npos) ? std::string() : call.substr(first, call.find_last_not_of(' ') - first + 1);

  // Bits 0x80 and 0x01 of the SSID byte are not part of the SSID.
  const int ssid = (state.FrameBuffer[position + kCallsignLength] & 0x1E) / 2;
  if (ssid > 0) call += "-" + std::to_string(ssid);
  return call;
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
