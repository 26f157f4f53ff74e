#pragma once
// One decoded telemetry frame and its text forms.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/frame_layout.h"

namespace kvt {

inline constexpr int kChannelCount = 7;

// The 18 payload bytes of a telemetry frame, payload[0] being frame position 18.
using Payload = std::array<std::uint8_t, kPayloadSize>;

struct TelemetryRecord {
  std::array<double, kChannelCount> values{};
  std::int32_t edac = 0;
  std::int16_t statusLow = 0;
  std::int16_t statusHigh = 0;
  std::string hexDump;
  std::string timestamp;

  friend bool operator==(const TelemetryRecord&, const TelemetryRecord&) = default;
};

// Every field of a record from its payload and the timestamp current when it was stored.
TelemetryRecord FillRecord(const Payload& payload, std::string_view timestamp);
// The same into an existing record, reusing its texts' storage.
void FillRecord(const Payload& payload, std::string_view timestamp, TelemetryRecord& record);

// The 54-character hex dump: each payload byte as two upper-case hex digits (05, AB) and a space.
void AppendHexDump(std::string& out, const Payload& payload);

}  // namespace kvt
