#pragma once
// Writing logs: KISS frames with their escapes, AX.25 addresses, and the
// bodies of the frame kinds the decoder knows.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decoder/telemetry_record.h"

namespace kvt::logmaker {

using Bytes = std::vector<std::uint8_t>;

// FEND, the body with every FEND and FESC escaped, FEND.
void AppendKissFrame(Bytes& out, std::span<const std::uint8_t> body);

// A data frame body: command 0, destination and source addresses (callsign
// padded to six characters, each shifted left by one bit, then the SSID
// byte), control 0x03, protocol 0xF0, then `info`.
Bytes DataFrameBody(std::string_view destination, int destinationSsid, std::string_view source,
                    int sourceSsid, std::span<const std::uint8_t> info);

// The boot loader's telemetry frame: ZVORIN to RADIRO with its 18 payload bytes.
Bytes TelemetryFrameBody(const Payload& payload);

// A timestamp frame body: command 9, a few header bytes, 0xF0, the text.
Bytes TimestampFrameBody(std::string_view text);

// The bytes of a text.
std::span<const std::uint8_t> AsBytes(std::string_view text);

}  // namespace kvt::logmaker
