/*
 * Writes the KISS frames and frame bodies that logs are made of. AppendKissFrame wraps a body in
 * delimiters and escapes it. DataFrameBody lays out a command byte, two addresses, the control and
 * protocol bytes and the info field, and TelemetryFrameBody fixes the telemetry callsigns.
 * TimestampFrameBody puts text after a fixed header. The bodies come back without delimiters or
 * escapes, which only AppendKissFrame adds.
 */
#include "tools/kiss_encoding.h"

#include "decoder/frame_classification.h"
#include "decoder/kiss.h"

namespace kvt::logmaker {
namespace {

constexpr std::uint8_t kControlUi = 0x03;
// SSID byte: the two reserved bits set, as stations send them; bit 0 marks
// the last address of the field.
constexpr std::uint8_t kSsidReserved = 0x60;
constexpr std::uint8_t kLastAddress = 0x01;

// What our receiving station puts before the 0xF0 of a timestamp frame.
constexpr std::uint8_t kTimestampHeader[] = {kTimestampFrame, 0x00, 0x01, kControlUi};

// This builds the SSID byte inline, so ssid 0 with last false gives 0x60 and ssid 0 with last true
// gives 0x61.
void AppendAddress(Bytes& out, std::string_view callsign, int ssid, bool last) {
  for (int i = 0; i < kCallsignLength; ++i) {
    const char ch = i < static_cast<int>(callsign.size()) ? callsign[i] : ' ';
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) << 1));
  }
  out.push_back(static_cast<std::uint8_t>(kSsidReserved | ((ssid & 0x0F) << 1) | (last ? kLastAddress : 0)));
}

}  // namespace

// The frame is appended to whatever `out` already holds.
void AppendKissFrame(Bytes& out, std::span<const std::uint8_t> body) {
  out.push_back(kFend);
  for (const std::uint8_t b : body) {
    // Both FEND and FESC are escaped so that a data byte can never look like a delimiter or an
    // escape. For example, the body {0x00, FEND} becomes FEND, 0x00, FESC, TFEND, FEND.
    if (b == kFend) {
      out.insert(out.end(), {kFesc, kTfend});
    } else if (b == kFesc) {
      out.insert(out.end(), {kFesc, kTfesc});
    } else {
      out.push_back(b);
    }
  }
  out.push_back(kFend);
}

// The bodies here start with the command byte and carry no KISS delimiters.
Bytes DataFrameBody(std::string_view destination, int destinationSsid, std::string_view source,
                    int sourceSsid, std::span<const std::uint8_t> info) {
  Bytes body{kDataFrame};
  AppendAddress(body, destination, destinationSsid, false);
  AppendAddress(body, source, sourceSsid, true);
  body.push_back(kControlUi);
  body.push_back(kNoLayer3);
  body.insert(body.end(), info.begin(), info.end());
  return body;
}

Bytes TelemetryFrameBody(const Payload& payload) {
  return DataFrameBody(kTelemetryDestination, 0, kTelemetrySource, 0, payload);
}

// The four header bytes and 0xF0 come first, so empty text still gives a five-byte body. The text
// is not terminated.
Bytes TimestampFrameBody(std::string_view text) {
  Bytes body(std::begin(kTimestampHeader), std::end(kTimestampHeader));
  body.push_back(kNoLayer3);
  const auto bytes = AsBytes(text);
  body.insert(body.end(), bytes.begin(), bytes.end());
  return body;
}

// This views the text's bytes without a copy, so it is valid only while that storage lives.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace kvt::logmaker
