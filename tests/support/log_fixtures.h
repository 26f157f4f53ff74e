#pragma once
// Small hand-made KISS logs for tests, built with the log generator's kit
// (tools/frame_kit.h), and byte strings joined with +.

#include <array>
#include <cstdint>
#include <string_view>

#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt::fixtures {

using logmaker::Bytes;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The unescaped contents of a data frame: command 0, destination, source,
// control 0x03, protocol 0xF0, then `info`.
inline Bytes DataFrameContents(std::string_view destination, std::string_view source, const Bytes& info,
                               int destinationSsid = 0, int sourceSsid = 0) {
  return logmaker::DataFrameBody(destination, destinationSsid, source, sourceSsid, info);
}

// A whole frame as the log holds it: FEND, escaped contents, FEND.
inline Bytes Framed(const Bytes& contents) { return logmaker::Framed(contents); }

inline Bytes TelemetryFrame(int edac, std::uint8_t statusLow, std::uint8_t statusHigh,
                            const std::array<std::uint8_t, 7>& channels) {
  return Framed(logmaker::TelemetryFrameBody(logmaker::TelemetryPayload(edac, statusLow, statusHigh, channels)));
}

inline Bytes TimestampFrame(std::string_view text) { return Framed(TimestampFrameBody(text)); }

}  // namespace kvt::fixtures
