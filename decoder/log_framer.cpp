#include "decoder/log_framer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvt {
namespace {

enum class ByteKind : std::uint8_t { Ordinary, Fend, Fesc, Tfend, Tfesc };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  kinds[kFend] = ByteKind::Fend;
  kinds[kFesc] = ByteKind::Fesc;
  kinds[kTfend] = ByteKind::Tfend;
  kinds[kTfesc] = ByteKind::Tfesc;
  return kinds;
}();

}  // namespace

std::size_t FindKissSpecial(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* p = begin;
  const std::uint8_t* const end = begin + bytes.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time: FEND, or one of DB DC DD (b - 0xDB below 3).
  const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
  const __m128i firstEscape = _mm_set1_epi8(static_cast<char>(kFesc));
  const __m128i two = _mm_set1_epi8(2);
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i fromEscape = _mm_sub_epi8(chunk, firstEscape);
    const __m128i isEscape = _mm_cmpeq_epi8(_mm_min_epu8(fromEscape, two), fromEscape);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, fend), isEscape);
    if (const int mask = _mm_movemask_epi8(special); mask != 0) {
      return static_cast<std::size_t>(p - begin) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; p != end; ++p) {
    if (kByteKinds[*p] != ByteKind::Ordinary) break;
  }
  return static_cast<std::size_t>(p - begin);
}

void LogFramer::Restart() {
  state_ = FramerState::SearchingForFend;
  escapeCarried_ = false;
  offset_ = 0;
  skipped_ = 0;
  pastLimitOffset_ = 0;
  frameStart_ = 0;
  escapeCarriedIn_ = false;
}

void LogFramer::DropOpenFrame() {
  if (!InsideFrame()) return;
  state_ = FramerState::SearchingForFend;
  escapeCarried_ = escapeCarriedIn_;
  offset_ = frameStart_;
}

void LogFramer::OpenFrame() {
  escapeCarriedIn_ = escapeCarried_;
  buffer_.length = 0;
  state_ = escapeCarried_ ? FramerState::EscapePending : FramerState::Collecting;
  escapeCarried_ = false;
}

LogFramer::Step LogFramer::TakeByte(std::uint8_t byte) {
  const int p = buffer_.length;
  buffer_.length = p + 1;

  switch (kByteKinds[byte]) {
    case ByteKind::Fesc:
      // Nothing is stored: position p + 1 keeps an older byte. A run of
      // escapes still uses up positions.
      state_ = FramerState::EscapePending;
      return buffer_.length > kFrameCapacity ? Step::PastLimit : Step::Continue;
    case ByteKind::Tfend:
    case ByteKind::Tfesc:
      if (state_ == FramerState::EscapePending) {
        // The pair's byte goes where the escape was met. An escape carried
        // over from the previous frame has no such position (p = 0).
        buffer_.length = p;
        state_ = FramerState::Collecting;
        if (p >= 1) buffer_.bytes[p] = (byte == kTfend) ? kFend : kFesc;
        return Step::Continue;
      }
      break;  // no escape pending: stored as it is
    case ByteKind::Ordinary:
    case ByteKind::Fend:
      break;
  }

  // Any other byte: the closing FEND and the failed read's byte included.
  if (buffer_.length > kFrameCapacity) return Step::PastLimit;
  buffer_.bytes[buffer_.length] = byte;
  if (byte != kFend) return Step::Continue;
  escapeCarried_ = state_ == FramerState::EscapePending;
  state_ = FramerState::SearchingForFend;
  return Step::Closed;
}

FeedResult LogFramer::Feed(std::span<const std::uint8_t> bytes, FrameSink& sink) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  const std::uint8_t* p = begin;
  const auto result = [&](FeedStop stop) {
    offset_ += static_cast<std::uint64_t>(p - begin);
    return FeedResult{static_cast<std::size_t>(p - begin), stop};
  };

  while (p != end) {
    switch (state_) {
      case FramerState::SearchingForFend: {
        // In a log the next frame's FEND is mostly the very next byte.
        const auto* fend = *p == kFend ? p
                                       : static_cast<const std::uint8_t*>(
                                             std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
        const std::uint8_t* const stop = fend ? fend : end;
        skipped_ += static_cast<std::uint64_t>(stop - p);
        p = stop;
        if (fend) {
          frameStart_ = offset_ + static_cast<std::uint64_t>(p - begin);
          ++p;
          OpenFrame();
        }
        break;
      }
      case FramerState::Collecting:
      case FramerState::EscapePending: {
        // Ordinary bytes are simply stored at the next positions: a run of
        // them is copied at once, up to the next special byte or position 512.
        const std::size_t room = static_cast<std::size_t>(kFrameCapacity - buffer_.length);
        const std::size_t run = FindKissSpecial({p, std::min(room, static_cast<std::size_t>(end - p))});
        std::memcpy(buffer_.bytes.data() + buffer_.length + 1, p, run);
        buffer_.length += static_cast<int>(run);
        p += run;
        if (p == end) break;

        const std::uint8_t byte = *p++;
        switch (TakeByte(byte)) {
          case Step::Continue:
            break;
          case Step::Closed:
            if (!sink.OnFrame(buffer_, FrameEnd::Closed)) return result(FeedStop::SinkStopped);
            break;
          case Step::PastLimit:
            escapeCarried_ = state_ == FramerState::EscapePending;
            state_ = FramerState::PastLimit;
            pastLimitOffset_ = offset_ + static_cast<std::uint64_t>(p - begin) - 1;
            return result(FeedStop::PastLimit);
        }
        break;
      }
      case FramerState::PastLimit:
        return result(FeedStop::PastLimit);
    }
  }
  return result(FeedStop::Consumed);
}

FeedStop LogFramer::Finish(FrameSink& sink) {
  switch (state_) {
    case FramerState::SearchingForFend:
      return FeedStop::Consumed;
    case FramerState::PastLimit:
      return FeedStop::PastLimit;
    case FramerState::Collecting:
    case FramerState::EscapePending:
      break;
  }
  const bool escapePending = state_ == FramerState::EscapePending;
  if (TakeByte(kFailedReadByte) == Step::PastLimit) {
    escapeCarried_ = escapePending;
    state_ = FramerState::PastLimit;
    // The frame ran into the end of the log: its last byte is where it broke the limit.
    pastLimitOffset_ = offset_ - 1;
    return FeedStop::PastLimit;
  }
  escapeCarried_ = escapePending;
  state_ = FramerState::SearchingForFend;
  sink.OnFrame(buffer_, FrameEnd::EndOfLog);
  return FeedStop::Consumed;
}

}  // namespace kvt
