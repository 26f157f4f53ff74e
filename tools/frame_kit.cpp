/*
 * Builds the byte strings that logs are made of: AX.25 address fields, data frame bodies that
 * start with a KISS command byte, telemetry payloads and their frames, and whole escaped KISS
 * frames. A telemetry frame flows from TelemetryPayload, which fills a Payload, through
 * TelemetryFrameBody, which wraps it with DataFrameBody. TelemetryAx25 strips the command byte
 * from that body, and ModemFrame puts a chosen command byte back before handing the result to
 * Framed. The functions share no state, so they can be called in any order.
 */
#include "tools/frame_kit.h"

#include "decoder/channels.h"
#include "decoder/frame_layout.h"
#include "decoder/kiss_encoding.h"

namespace kvt::logmaker {
namespace {

constexpr std::uint8_t kSsidReserved = 0x60;
constexpr std::uint8_t kLastAddress = 0x01;

}  // namespace

std::uint8_t SsidByte(int ssid, bool lastAddress) {
  // The SSID is masked to four bits, so 17 becomes 1. For example, ssid 9 with lastAddress gives
  // 0x60 | 0x12 | 0x01 = 0x73.
  return static_cast<std::uint8_t>(kSsidReserved | ((ssid & 0x0F) << 1) | (lastAddress ? kLastAddress : 0));
}

void AppendAddress(Bytes& out, std::string_view callsign, std::uint8_t ssidByte) {
  for (int i = 0; i < kCallsignLength; ++i) {
    // Short callsigns are padded with spaces, and long ones are cut at kCallsignLength because the
    // loop stops there.
    const char ch = i < static_cast<int>(callsign.size()) ? callsign[i] : ' ';
    // The shift leaves bit 0 clear in every callsign byte, so only the SSID byte can mark the end
    // of the address field.
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) << 1));
  }
  out.push_back(ssidByte);
}

Bytes DataFrameBody(std::string_view destination, int destinationSsid, std::string_view source, int sourceSsid,
                    std::span<const std::uint8_t> info) {
  // The command byte is exactly one byte, and TelemetryAx25 depends on that when it drops it.
  Bytes body{kDataFrame};
  AppendAddress(body, destination, SsidByte(destinationSsid, false));
  // Only the source's SSID byte carries the last-address bit, so the address field ends after
  // these two addresses.
  AppendAddress(body, source, SsidByte(sourceSsid, true));
  body.push_back(kControlUi);
  body.push_back(kNoLayer3);
  body.insert(body.end(), info.begin(), info.end());
  return body;
}

Payload TelemetryPayload(int edac, std::uint8_t statusLow, std::uint8_t statusHigh,
                         const std::array<std::uint8_t, kChannelCount>& raw) {
  Payload payload{};
  // EDAC is stored big-endian and only its low 16 bits are kept. For example, 1234 = 0x04D2 gives
  // a high byte of 0x04 and a low byte of 0xD2.
  payload[kEdacHighIndex] = static_cast<std::uint8_t>(edac >> 8);
  payload[kEdacLowIndex] = static_cast<std::uint8_t>(edac & 0xFF);
  payload[kStatusLowIndex] = statusLow;
  payload[kStatusHighIndex] = statusHigh;
  // Bytes not set here stay zero from the value-initialised payload, including the byte before
  // each channel.
  for (int c = 0; c < kChannelCount; ++c) payload[PayloadIndexOf(c)] = raw[c];
  return payload;
}

Bytes TelemetryFrameBody(const Payload& payload) {
  return DataFrameBody(kTelemetryDestination, 0, kTelemetrySource, 0, payload);
}

Bytes TelemetryAx25(const Payload& payload) {
  const Bytes body = TelemetryFrameBody(payload);
  // This skips the leading command byte that DataFrameBody wrote.
  return Bytes(body.begin() + 1, body.end());
}

Bytes ModemFrame(std::uint8_t command, std::span<const std::uint8_t> ax25) {
  Bytes body{command};
  body.insert(body.end(), ax25.begin(), ax25.end());
  return Framed(body);
}

Bytes ModemTime(std::int64_t unixMilliseconds) {
  Bytes frame;
  AppendBinaryTimestampFrame(frame, unixMilliseconds);
  return frame;
}

Bytes Framed(std::span<const std::uint8_t> body) {
  Bytes frame;
  AppendKissFrame(frame, body);
  return frame;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  // The span views the text's own storage without copying, so it is valid only while that storage
  // lives.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  // Parts are appended in list order, and an empty list gives an empty result.
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

}  // namespace kvt::logmaker
