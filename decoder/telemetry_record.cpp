#include "decoder/telemetry_record.h"

#include "decoder/channels.h"
#include "decoder/frame_classification.h"

namespace kvt {
namespace {
// Payload indices (frame position - 18).
constexpr int kEdacHigh = 18 - kPayloadPosition;
constexpr int kEdacLow = 19 - kPayloadPosition;
constexpr int kStatusLow = 20 - kPayloadPosition;
constexpr int kStatusHigh = 21 - kPayloadPosition;
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string HexByte(std::uint8_t b) {
  return {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
}

TelemetryRecord FillRecord(const Payload& payload, std::string_view timestamp) {
  TelemetryRecord record;
  FillRecord(payload, timestamp, record);
  return record;
}

void FillRecord(const Payload& payload, std::string_view timestamp, TelemetryRecord& record) {
  record.Timestamp.assign(timestamp);
  record.Edac = std::int32_t{payload[kEdacHigh]} * 256 + payload[kEdacLow];
  record.StatusLow = payload[kStatusLow];
  record.StatusHigh = payload[kStatusHigh];
  for (int c = 0; c < kChannelCount; ++c) {
    record.Values[c] = ChannelValue(c, payload[Channels[c].PayloadPosition - kPayloadPosition]);
  }
  record.HexDump.resize(kPayloadSize * 3);
  char* text = record.HexDump.data();
  for (const std::uint8_t b : payload) {
    *text++ = kHexDigits[b >> 4];
    *text++ = kHexDigits[b & 0x0F];
    *text++ = ' ';
  }
}

}  // namespace kvt
