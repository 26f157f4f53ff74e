#pragma once
// KISS framing constants and the layout of the frame buffer.

#include <cstdint>

namespace kvt {

// KISS special bytes.
inline constexpr std::uint8_t kFend = 0xC0;   // frame delimiter
inline constexpr std::uint8_t kFesc = 0xDB;   // escape
inline constexpr std::uint8_t kTfend = 0xDC;  // escaped delimiter
inline constexpr std::uint8_t kTfesc = 0xDD;  // escaped escape

// A frame may use positions 1..512 of the frame buffer; one more is "no kiss file".
inline constexpr int kFrameCapacity = 512;

// KISS command bytes (position 1 of a frame).
inline constexpr std::uint8_t kDataFrame = 0;
inline constexpr std::uint8_t kTimestampFrame = 9;

// The byte a failed read (end of file) yields: neither FEND nor an escape byte.
// It is stored like any data byte, at the position the closing FEND would take.
inline constexpr std::uint8_t kFailedReadByte = 0x00;

}  // namespace kvt
