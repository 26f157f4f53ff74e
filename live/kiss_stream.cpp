/*
 * Unescapes the modem's KISS byte stream into frames one byte at a time. state_ and the partial
 * frame persist across Feed calls, so a frame may span any number of TCP reads. Complete frames go
 * to the sink with their first byte split off as the command, and delivered and dropped frames are
 * tallied in counts_. Reset ends a connection without carrying half a frame into the next one.
 */
#include "live/kiss_stream.h"

#include "decoder/frame_layout.h"

namespace kvt {

// Bytes collected so far are thrown away, and Discarding skips every byte up to the next FEND.
void KissStreamDeframer::Drop(std::uint64_t& count) {
  ++count;
  frame_.clear();
  state_ = StreamState::Discarding;
}

void KissStreamDeframer::Feed(std::span<const std::uint8_t> bytes, KissFrameSink& sink) {
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case StreamState::BetweenFrames:
      case StreamState::Discarding:
        if (byte == kFend) state_ = StreamState::InFrame;
        break;
      case StreamState::InFrame:
        if (byte == kFend) {
          // Closes this frame and opens the next; FEND FEND is no frame.
          if (!frame_.empty()) {
            ++counts_.frames;
            sink.OnKissFrame(frame_.front(), std::span(frame_).subspan(1));
          }
          frame_.clear();
        } else if (byte == kFesc) {
          state_ = StreamState::Escape;
        } else if (frame_.size() == kMaxKissFrame) {
          Drop(counts_.oversized);
        } else {
          frame_.push_back(byte);
        }
        break;
      case StreamState::Escape:
        if (byte != kTfend && byte != kTfesc) {
          Drop(counts_.malformed);
          if (byte == kFend) state_ = StreamState::InFrame;  // it still opens the next frame
        } else if (frame_.size() == kMaxKissFrame) {
          Drop(counts_.oversized);
        } else {
          frame_.push_back(byte == kTfend ? kFend : kFesc);
          state_ = StreamState::InFrame;
        }
        break;
    }
  }
}

void KissStreamDeframer::Reset() {
  // A FEND with nothing after it counts as no cut frame. Discarding is left out because its frame
  // was already counted by Drop.
  const bool inside = (state_ == StreamState::InFrame && !frame_.empty()) || state_ == StreamState::Escape;
  if (inside) ++counts_.cut;
  frame_.clear();
  state_ = StreamState::BetweenFrames;
}

}  // namespace kvt
