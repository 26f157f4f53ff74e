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

}  // namespace kvt
