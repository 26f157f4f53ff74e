/*
 * Frames bodies for KISS. AppendKissFrame wraps a body in FENDs and escapes each FEND and FESC
 * inside it. AppendBinaryTimestampFrame builds the command byte plus eight time bytes and frames
 * them the same way.
 */
#include "decoder/kiss_encoding.h"

#include "decoder/frame_layout.h"

namespace kvt {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> body) {
  out.push_back(kFend);
  for (const std::uint8_t b : body) {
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

void AppendBinaryTimestampFrame(std::vector<std::uint8_t>& out, std::int64_t unixMilliseconds) {
  std::vector<std::uint8_t> body{kTimestampFrame};
  // Shifting from 56 down to 0 emits the most significant byte first: 1000 ms gives six zero
  // bytes, then 0x03, 0xE8.
  for (int shift = 56; shift >= 0; shift -= 8) body.push_back(static_cast<std::uint8_t>(unixMilliseconds >> shift));
  AppendKissFrame(out, body);
}

}  // namespace kvt
