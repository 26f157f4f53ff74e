#pragma once
// Building logs: AX.25 addresses, the bodies of the frame kinds the decoder
// knows, and whole KISS frames. The log generator and the tests use it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "decoder/station_log.h"  // TimestampFrameBody, ReceptionText
#include "decoder/telemetry_record.h"

namespace kvt::logmaker {

using Bytes = std::vector<std::uint8_t>;

// An SSID byte as stations send it: the two reserved bits set, the SSID in
// bits 1..4, bit 0 marking the last address of the header.
std::uint8_t SsidByte(int ssid, bool lastAddress);

// An AX.25 address: the callsign padded with spaces to six characters, each
// shifted left by one bit, then `ssidByte`.
void AppendAddress(Bytes& out, std::string_view callsign, std::uint8_t ssidByte);

// A data frame body: command 0, destination and source addresses, control
// 0x03, protocol 0xF0, then `info`.
Bytes DataFrameBody(std::string_view destination, int destinationSsid, std::string_view source, int sourceSsid,
                    std::span<const std::uint8_t> info);

// A telemetry payload: EDAC, the two status bytes, the seven channels' raw bytes.
Payload TelemetryPayload(int edac, std::uint8_t statusLow, std::uint8_t statusHigh,
                         const std::array<std::uint8_t, kChannelCount>& raw);

// The boot loader's telemetry frame: ZVORIN to RADIRO with its 18 payload bytes.
Bytes TelemetryFrameBody(const Payload& payload);

// The AX.25 frame of a telemetry payload, as a modem hands it over: without
// the KISS command byte our logs put before it.
Bytes TelemetryAx25(const Payload& payload);

// A frame as a modem sends it: KISS-framed, its command byte (the KISS port
// in the high nibble, 0 for data) before the AX.25 frame.
Bytes ModemFrame(std::uint8_t command, std::span<const std::uint8_t> ax25);

// The modem's timestamp frame (see AppendBinaryTimestampFrame).
Bytes ModemTime(std::int64_t unixMilliseconds);

// The whole KISS frame of a body: FEND, the escaped body, FEND.
Bytes Framed(std::span<const std::uint8_t> body);

// The bytes of a text.
std::span<const std::uint8_t> AsBytes(std::string_view text);

// Several byte strings one after the other.
Bytes Join(std::initializer_list<Bytes> parts);

}  // namespace kvt::logmaker
