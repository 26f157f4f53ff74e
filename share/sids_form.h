#pragma once
// The form one received frame is posted with to a telemetry database
// (Simple Downlink Share Convention 0.9): pure texts, no network.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "share/share_settings.h"

namespace kvt {

struct SharedFrame {
  std::int64_t receivedMs = 0;        // reception time, milliseconds since 1970-01-01 UTC
  std::vector<std::uint8_t> ax25;     // the AX.25 frame: no KISS framing, no frame check sequence
};

// "8.95564E" / "8.95564W": five decimals, no sign; a value that rounds to zero is east.
std::string LongitudeText(double longitude);
// "49.73145N" / "49.73145S"; a value that rounds to zero is north.
std::string LatitudeText(double latitude);
// Upper-case hexadecimal, two digits a byte, no spaces.
std::string HexText(const std::vector<std::uint8_t>& bytes);
// application/x-www-form-urlencoded: letters, digits and "-._~" stay, a space
// becomes '+', every other byte %XX.
std::string FormEncoded(std::string_view text);

// The whole request body for one frame. The settings must be Ready().
std::string SidsFormBody(const ShareSettings& settings, const SharedFrame& frame);

}  // namespace kvt
