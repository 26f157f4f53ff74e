#pragma once
// KISS frames from a modem's TCP stream: FEND ... FEND with FESC escapes, as
// TNC programs send them. Unlike a log, a stream is cut the usual way: a FEND
// both closes a frame and may open the next, several FENDs in a row are no
// empty frames, and a frame too long or badly escaped is dropped without
// ending the stream.
//
// States:
//   BetweenFrames  before the first FEND (noise is skipped)
//   InFrame        collecting a frame's bytes
//   Escape         after a FESC: TFEND or TFESC must follow
//   Discarding     the frame is dropped (too long, or a bad escape) up to the next FEND

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvt {

// Where complete frames go: the command byte, then the frame's other bytes, unescaped.
class KissFrameSink {
 public:
  virtual ~KissFrameSink() = default;
  virtual void OnKissFrame(std::uint8_t command, std::span<const std::uint8_t> data) = 0;
};

enum class StreamState { BetweenFrames, InFrame, Escape, Discarding };

struct StreamCounts {
  std::uint64_t frames = 0;     // handed to the sink
  std::uint64_t oversized = 0;  // dropped: longer than kMaxKissFrame
  std::uint64_t malformed = 0;  // dropped: a FESC not followed by TFEND or TFESC
  std::uint64_t cut = 0;        // dropped: the connection ended inside them
};

// The longest frame taken, command byte included, unescaped. Modems send
// AX.25 frames of at most a few hundred bytes; some allow 1024 and more.
inline constexpr std::size_t kMaxKissFrame = 2048;

class KissStreamDeframer {
 public:
  void Feed(std::span<const std::uint8_t> bytes, KissFrameSink& sink);
  // The connection ended: a frame begun is dropped, and the next connection starts between frames.
  void Reset();

  StreamState State() const { return state_; }
  const StreamCounts& Counts() const { return counts_; }

 private:
  void Drop(std::uint64_t& count);

  StreamState state_ = StreamState::BetweenFrames;
  std::vector<std::uint8_t> frame_;
  StreamCounts counts_;
};

}  // namespace kvt
