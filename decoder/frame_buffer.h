#pragma once
// The frame being built: positions 1..512 and how many of them the current
// frame has used, its closing delimiter included.

#include <array>
#include <cstdint>

#include "decoder/frame_layout.h"

namespace kvt {

struct FrameBuffer {
  // Element 0 is never used. Never cleared: positions the current frame does
  // not write keep bytes of earlier frames.
  std::array<std::uint8_t, kFrameCapacity + 1> bytes{};
  int length = 0;

  std::uint8_t operator[](int position) const { return bytes[position]; }
  const std::uint8_t* At(int position) const { return bytes.data() + position; }
};

}  // namespace kvt
