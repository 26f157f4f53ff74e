#include "decoder/frame_builder.h"

#include <algorithm>
#include <array>

#include "decoder/log_reader.h"

namespace kvt {

FrameStep AddFrameByte(DecodingState& state, std::uint8_t byte) {
  const int p = state.FrameLength;
  state.FrameLength = p + 1;

  if (byte == kFesc) {
    // Escape: nothing is stored, position p + 1 keeps an older byte. A run of
    // escapes still uses up positions.
    state.EscapePending = true;
    return state.FrameLength > kFrameCapacity ? FrameStep::TooLong : FrameStep::Continue;
  }

  if (byte == kTfend || byte == kTfesc) {
    if (state.EscapePending) {
      // Escape pair: one byte, at the position where the escape was met. An
      // escape left pending by the previous frame has no such position when
      // the pair opens a frame (p = 0): the byte is discarded.
      state.FrameLength = p;
      state.EscapePending = false;
      if (p >= 1) state.FrameBuffer[p] = (byte == kTfend) ? kFend : kFesc;
      return FrameStep::Continue;
    }
    // TFEND or TFESC without an escape before it stays what it is: fall through.
  }

  // Any other byte, the closing FEND and a failed read's byte included.
  if (state.FrameLength > kFrameCapacity) return FrameStep::TooLong;
  state.FrameBuffer[state.FrameLength] = byte;
  return byte == kFend ? FrameStep::Closed : FrameStep::Continue;
}

namespace {

constexpr std::array<bool, 256> kKissSpecial = [] {
  std::array<bool, 256> special{};
  for (const std::uint8_t b : {kFend, kFesc, kTfend, kTfesc}) special[b] = true;
  return special;
}();

// A byte that is none of FEND, FESC, TFEND and TFESC is simply stored at the
// next position. Taking a run of them straight from the read buffer is the
// same as reading them one at a time, only faster; the run stops before a
// special byte and at position 512, where the byte rules take over again.
void TakeOrdinaryRun(DecodingState& state, LogReader& log) {
  const std::span<const std::uint8_t> pending = log.Pending();
  const std::size_t room = static_cast<std::size_t>(kFrameCapacity - state.FrameLength);
  const std::size_t limit = std::min(pending.size(), room);
  std::size_t n = 0;
  while (n < limit && !kKissSpecial[pending[n]]) ++n;
  std::copy_n(pending.begin(), n, state.FrameBuffer.begin() + state.FrameLength + 1);
  state.FrameLength += static_cast<int>(n);
  log.Take(n);
}

}  // namespace

FrameEnd BuildFrame(DecodingState& state, LogReader& log) {
  state.FrameLength = 0;
  for (;;) {
    TakeOrdinaryRun(state, log);
    const std::uint8_t byte = log.Read();
    switch (AddFrameByte(state, byte)) {
      case FrameStep::TooLong:
        return FrameEnd::TooLong;
      case FrameStep::Closed:
        return FrameEnd::Closed;
      case FrameStep::Continue:
        break;
    }
    // The failed read at the end of the file took the last position.
    if (log.AtEnd()) return FrameEnd::EndOfFile;
  }
}

}  // namespace kvt
