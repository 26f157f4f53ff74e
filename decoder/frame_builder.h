#pragma once
// KISS frame building: the byte rules that turn the bytes after an opening
// FEND into the frame buffer. Every rule of the log format lives here.

#include <cstdint>

#include "decoder/decoding_state.h"

namespace kvt {

class LogReader;

enum class FrameStep {
  Continue,  // the frame goes on
  Closed,    // a FEND ended the frame (it is stored at the last position)
  TooLong,   // the frame passed 512 positions: "no kiss file"
};

// One byte of a frame. The byte of a read that found the end of the file
// (kFailedReadByte) is stored like a data byte; the caller then ends the frame.
FrameStep AddFrameByte(DecodingState& state, std::uint8_t byte);

enum class FrameEnd { Closed, EndOfFile, TooLong };

// Builds one frame right after its opening FEND: FrameLength := 0, then bytes
// until a FEND, the end of the file or the 512-position limit.
FrameEnd BuildFrame(DecodingState& state, LogReader& log);

}  // namespace kvt
