#pragma once
// The bytes the archive keeps of a telemetry frame: the usual header (our
// station's and the usual modems') is left out, so most records keep their
// 18 payload bytes only; a frame with any other header is kept whole. The
// payload is always the last 18 bytes of what is kept (record_key.h).

#include <cstdint>
#include <span>

namespace kvt {

std::span<const std::uint8_t> StoredFrame(std::span<const std::uint8_t> ax25);

}  // namespace kvt
