#pragma once
// The log format: KISS framing bytes, the frame buffer's size, and every
// position of a frame as the frame buffer holds it after unescaping
// (1-based: position 1 is the KISS command byte). Everything else that
// knows a position takes it from here.

#include <cstdint>

namespace kvt {

// KISS special bytes.
inline constexpr std::uint8_t kFend = 0xC0;   // frame delimiter
inline constexpr std::uint8_t kFesc = 0xDB;   // escape
inline constexpr std::uint8_t kTfend = 0xDC;  // escaped delimiter
inline constexpr std::uint8_t kTfesc = 0xDD;  // escaped escape

// A frame may use positions 1..512 of the frame buffer; one more is "no kiss file".
inline constexpr int kFrameCapacity = 512;

// KISS command bytes (position 1).
inline constexpr std::uint8_t kDataFrame = 0;
inline constexpr std::uint8_t kTimestampFrame = 9;

// The byte the failed read at the end of a log yields: neither FEND nor an
// escape byte. It is stored like a data byte, where the closing FEND would go.
inline constexpr std::uint8_t kFailedReadByte = 0x00;

// Data frame: AX.25 header.
inline constexpr int kCommandPosition = 1;
inline constexpr int kDestinationPosition = 2;  // 6 callsign bytes, then the SSID byte at 8
inline constexpr int kSourcePosition = 9;       // 6 callsign bytes, then the SSID byte at 15
inline constexpr int kCallsignLength = 6;
inline constexpr int kSsidOffset = kCallsignLength;  // the SSID byte after the callsign
inline constexpr int kControlPosition = 16;
inline constexpr int kProtocolPosition = 17;
inline constexpr std::uint8_t kControlUi = 0x03;
inline constexpr std::uint8_t kNoLayer3 = 0xF0;  // protocol id; a timestamp text follows it too

// Telemetry frame: 18 payload bytes at 18..35, the closing FEND at 36.
inline constexpr int kPayloadPosition = 18;
inline constexpr int kPayloadSize = 18;
inline constexpr int kTelemetryFrameLength = 36;

// Payload indices (payload[0] is frame position 18).
inline constexpr int kEdacHighIndex = 18 - kPayloadPosition;
inline constexpr int kEdacLowIndex = 19 - kPayloadPosition;
inline constexpr int kStatusLowIndex = 20 - kPayloadPosition;
inline constexpr int kStatusHighIndex = 21 - kPayloadPosition;
// The channels' positions are in the channel table (decoder/channels.h).

// The boot loader's telemetry frames go from ZVORIN to RADIRO, both with SSID 0.
inline constexpr char kTelemetrySource[] = "ZVORIN";
inline constexpr char kTelemetryDestination[] = "RADIRO";

}  // namespace kvt
