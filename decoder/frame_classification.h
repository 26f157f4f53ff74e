#pragma once
// What a complete frame is: the timestamp text of a timestamp frame, and
// whether a data frame is one of the boot loader's telemetry frames.

#include <string_view>

#include "decoder/frame_buffer.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Text after the first 0xF0 up to, not including, the frame's last position
// (normally its closing FEND); "" without a 0xF0. The view points into the
// frame buffer: copy it before the next frame.
std::string_view TimestampText(const FrameBuffer& frame);

// FrameLength 36, destination exactly RADIRO and source exactly ZVORIN, both
// with SSID 0: each callsign byte holds its character shifted left by one
// (bit 0 is not part of it), and the SSID bits (0x1E) of the SSID byte are
// zero. Bits 0x80 and 0x01 of the SSID byte and the control and protocol
// bytes are not examined.
bool IsTelemetryFrame(const FrameBuffer& frame);

// The 18 payload bytes of the frame in the buffer.
Payload PayloadOf(const FrameBuffer& frame);

}  // namespace kvt
