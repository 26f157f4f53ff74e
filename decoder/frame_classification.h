#pragma once
// What a built frame is: its KISS command, the timestamp text of a timestamp
// frame, the AX.25 addresses of a data frame and the telemetry test.

#include <string>
#include <string_view>

#include "decoder/decoding_state.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Frame layout, as positions of the frame buffer.
inline constexpr int kCommandPosition = 1;
inline constexpr int kDestinationPosition = 2;      // 6 callsign bytes, then SSID at 8
inline constexpr int kSourcePosition = 9;           // 6 callsign bytes, then SSID at 15
inline constexpr int kCallsignLength = 6;
inline constexpr int kPayloadPosition = 18;         // 18 payload bytes, 18..35
inline constexpr int kTelemetryFrameLength = 36;    // closing FEND at 36
inline constexpr std::uint8_t kNoLayer3 = 0xF0;     // the timestamp text follows it

inline constexpr std::string_view kTelemetrySource = "ZVORIN";
inline constexpr std::string_view kTelemetryDestination = "RADIRO";

// Text after the first 0xF0 up to, not including, the frame's last position.
// The view points into the frame buffer: copy it before the next frame.
std::string_view TimestampText(const DecodingState& state);

// The AX.25 address starting at `position`: callsign trimmed of spaces, and
// "-SSID" when the SSID is not 0 (ZVORIN, ABC-5).
std::string DecodeAddress(const DecodingState& state, int position);

// FrameLength 36, destination exactly "RADIRO" and source exactly "ZVORIN".
bool IsTelemetryFrame(const DecodingState& state);

// The 18 payload bytes of the frame in the buffer.
Payload PayloadOf(const DecodingState& state);

}  // namespace kvt
