/*
 * Derives every field of a record from its 18 payload bytes; the returning FillRecord delegates to
 * the filling one, so both give identical records.
 */
#include "decoder/telemetry_record.h"

#include "decoder/channels.h"

namespace kvt {
namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

TelemetryRecord FillRecord(const Payload& payload, std::string_view timestamp) {
  TelemetryRecord record;
  FillRecord(payload, timestamp, record);
  return record;
}

void FillRecord(const Payload& payload, std::string_view timestamp, TelemetryRecord& record) {
  record.timestamp.assign(timestamp);
  // EDAC is the high byte times 256 plus the low byte: 0x01, 0x02 gives 258, so it stays within
  // 0..65535.
  record.edac = std::int32_t{payload[kEdacHighIndex]} * 256 + payload[kEdacLowIndex];
  record.statusLow = payload[kStatusLowIndex];
  record.statusHigh = payload[kStatusHighIndex];
  for (int c = 0; c < kChannelCount; ++c) record.values[c] = ChannelValue(c, payload[PayloadIndexOf(c)]);
  // Cleared first, because AppendHexDump appends and a reused record would keep its old dump.
  record.hexDump.clear();
  AppendHexDump(record.hexDump, payload);
}

void AppendHexDump(std::string& out, const Payload& payload) {
  const std::size_t start = out.size();
  // One resize to 54 characters, then direct writes; the last byte keeps its trailing space.
  out.resize(start + kPayloadSize * 3);
  char* text = out.data() + start;
  for (const std::uint8_t b : payload) {
    *text++ = kHexDigits[b >> 4];
    *text++ = kHexDigits[b & 0x0F];
    *text++ = ' ';
  }
}

}  // namespace kvt
