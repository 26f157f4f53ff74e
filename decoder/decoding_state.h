#pragma once
// The decoding state of the program: the frame being built and the record
// table of the current load. The program owns one for its whole run.

#include <array>
#include <cstdint>
#include <string>

#include "decoder/kiss.h"
#include "decoder/record_table.h"

namespace kvt {

struct DecodingState {
  // Positions 1..512; element 0 is never used. Never cleared: positions the
  // current frame does not write keep bytes of earlier frames.
  std::array<std::uint8_t, kFrameCapacity + 1> FrameBuffer{};
  // Positions the current frame has used, its closing delimiter included.
  int FrameLength = 0;
  // An escape byte was seen and its partner has not come yet; survives frames.
  bool EscapePending = false;
  RecordTable Records;
  // Highest slot filled by the current load.
  int RecordCount = 0;
  std::string LogPath;
};

}  // namespace kvt
