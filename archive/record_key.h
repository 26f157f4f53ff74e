#pragma once
// How the archive keys and keeps a record, for the files that read the
// record table (the store and the record listing).
//
// A record's key is its time in milliseconds times kKeySlots plus a number
// for records of the same millisecond, so the table's own order is the time
// order. A telemetry frame with the usual header is kept as its 18 payload
// bytes, any other as its whole AX.25 frame: the payload is always the last
// 18 bytes of the stored frame.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "archive/archive_store.h"
#include "decoder/telemetry_record.h"

namespace kvt {

inline constexpr std::int64_t kKeySlots = 64;
inline constexpr std::int64_t kMaxTimeMs = std::numeric_limits<std::int64_t>::max() / kKeySlots - 1;

constexpr std::int64_t KeyTime(std::int64_t key) { return key / kKeySlots; }

inline Payload PayloadOfStored(std::span<const std::uint8_t> stored) {
  Payload payload{};
  if (stored.size() >= kPayloadSize) std::copy_n(stored.end() - kPayloadSize, kPayloadSize, payload.begin());
  return payload;
}

// Both ends of a range as keys.
inline std::pair<std::int64_t, std::int64_t> KeyRange(const TimeRange& range) {
  const std::int64_t from = std::clamp<std::int64_t>(range.fromMs.value_or(0), 0, kMaxTimeMs + 1);
  const std::int64_t to = std::clamp<std::int64_t>(range.toMs.value_or(kMaxTimeMs + 1), 0, kMaxTimeMs + 1);
  return {from * kKeySlots, to * kKeySlots};
}

}  // namespace kvt
