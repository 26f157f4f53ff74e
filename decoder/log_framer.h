#pragma once
// KISS framing of a log, as a state machine fed with byte spans. The file
// pass and the live stream feed the same machine; it reads nothing itself.
//
// States:
//   SearchingForFend  bytes outside frames are skipped up to a FEND, which opens a frame
//   Collecting        bytes go into the frame buffer until a FEND closes the frame
//   EscapePending     as Collecting, after a FESC whose partner has not come yet
//   PastLimit         a frame needed more than 512 positions ("no kiss file");
//                     nothing more is taken until Restart()
//
// The byte rules are those logs have always been read with:
// - The frame buffer is never cleared between frames.
// - FESC uses up one position and stores nothing there. Its partner, TFEND
//   or TFESC, takes that position back and stores C0 or DB at the position
//   before it, so a proper escape pair gives one byte where the FESC stood.
//   Ordinary bytes between the two are stored as usual.
// - TFEND and TFESC without an escape pending are stored as they are.
// - The closing FEND is stored and counted like a data byte. It is consumed
//   by its frame: a FEND shared by two frames opens nothing.
// - An escape still pending when a frame closes carries into the next frame;
//   a partner that then comes first, before any position is used, is dropped.
// - The end of the log counts as one more read whose byte (kFailedReadByte)
//   is stored like a data byte: it ends a frame being collected.

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/frame_buffer.h"

namespace kvt {

enum class FramerState { SearchingForFend, Collecting, EscapePending, PastLimit };

enum class FrameEnd {
  Closed,    // by its FEND, stored at the last position
  EndOfLog,  // by the end of the log, whose failed read took the last position
};

// Where complete frames go.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // `frame` holds a complete frame. Return false to stop the feed right after it.
  virtual bool OnFrame(const FrameBuffer& frame, FrameEnd end) = 0;
};

enum class FeedStop {
  Consumed,     // every byte was taken
  SinkStopped,  // the sink asked to stop after a frame
  PastLimit,    // a frame needed more than 512 positions
};

struct FeedResult {
  std::size_t consumed = 0;  // bytes taken from the span
  FeedStop stop = FeedStop::Consumed;
};

class LogFramer {
 public:
  // A new log: searching for its first FEND, no escape pending, offsets from
  // 0. The frame buffer keeps what it holds.
  void Restart();

  // Takes bytes of the log, handing each complete frame to `sink`.
  FeedResult Feed(std::span<const std::uint8_t> bytes, FrameSink& sink);

  // The end of the log (the failed read). A frame being collected ends here
  // and goes to `sink`, unless that read pushed it past 512 positions.
  FeedStop Finish(FrameSink& sink);

  FramerState State() const { return state_; }
  // An escape byte was seen and its partner has not come yet.
  bool EscapePending() const { return state_ == FramerState::EscapePending || escapeCarried_; }
  const FrameBuffer& Buffer() const { return buffer_; }

  // Collecting a frame: it has been opened and not yet closed.
  bool InsideFrame() const { return state_ == FramerState::Collecting || state_ == FramerState::EscapePending; }
  // InsideFrame: the offset of the FEND that opened the frame.
  std::uint64_t FrameStartOffset() const { return frameStart_; }
  // Forgets the frame being collected, as though the log had ended right
  // before its opening FEND (a log cut back there).
  void DropOpenFrame();

  // Bytes fed since Restart(), and those of them that lay outside frames.
  std::uint64_t Offset() const { return offset_; }
  std::uint64_t BytesSkipped() const { return skipped_; }
  // PastLimit: the 0-based offset of the byte that pushed the frame past 512
  // positions; when the failed read at the end did, the log's last byte.
  std::uint64_t PastLimitOffset() const { return pastLimitOffset_; }

 private:
  enum class Step { Continue, Closed, PastLimit };
  Step TakeByte(std::uint8_t byte);
  void OpenFrame();

  FrameBuffer buffer_;
  FramerState state_ = FramerState::SearchingForFend;
  bool escapeCarried_ = false;  // a closed frame left its escape pending
  std::uint64_t offset_ = 0;
  std::uint64_t skipped_ = 0;
  std::uint64_t pastLimitOffset_ = 0;
  std::uint64_t frameStart_ = 0;      // of the frame being collected
  bool escapeCarriedIn_ = false;      // the escape that frame took over from the one before
};

// Index of the first FEND, FESC, TFEND or TFESC in `bytes`; its size if none.
std::size_t FindKissSpecial(std::span<const std::uint8_t> bytes);

}  // namespace kvt
