#pragma once
// What a complete frame is: the timestamp text of a timestamp frame, and
// whether a data frame is one of the boot loader's telemetry frames.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoder/frame_buffer.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Text after the first 0xF0 up to, not including, the frame's last position
// (normally its closing FEND); "" without a 0xF0. The view points into the
// frame buffer: copy it before the next frame.
std::string_view TimestampText(const FrameBuffer& frame);

// A timestamp frame some modems write (command 9, then the reception time as
// eight bytes: a big-endian count of milliseconds since 1970-01-01 UTC):
// FrameLength 10 (the command byte, the eight bytes, then the closing FEND or
// the end of the log) and a time in [2000-01-01, 2100-01-01). A text
// timestamp frame never passes: its bytes after the command byte are text.
std::optional<std::int64_t> BinaryTimestamp(const FrameBuffer& frame);

// The timestamp a timestamp frame gives its records: the reception time of a
// binary timestamp frame as our own logs write it ("[RX] 2008-03-29
// 14:22:31.250 UTC"), else its TimestampText.
std::optional<std::int64_t> AssignTimestamp(const FrameBuffer& frame, std::string& timestamp);

// FrameLength 36, destination exactly RADIRO and source exactly ZVORIN, both
// with SSID 0: each callsign byte holds its character shifted left by one
// (bit 0 is not part of it), and the SSID bits (0x1E) of the SSID byte are
// zero. Bits 0x80 and 0x01 of the SSID byte and the control and protocol
// bytes are not examined.
bool IsTelemetryFrame(const FrameBuffer& frame);

// The same test on an AX.25 frame as a modem hands it over (no KISS command
// byte, no check sequence): 34 bytes from RADIRO to ZVORIN.
bool IsTelemetryAx25(std::span<const std::uint8_t> ax25);

// The 18 payload bytes of the frame in the buffer.
Payload PayloadOf(const FrameBuffer& frame);

}  // namespace kvt
