#pragma once
// How the archive keys and keeps a record, for the files that read and
// write the record table.
//
// A record's key is its time in milliseconds times kKeySlots plus its number
// among the records of that millisecond (0 for the first to come), so the
// table's own order is the time order. Times lie in [2000-01-01, 2100-01-01)
// UTC, as for every reception time the program reads: a frame without such
// a time is kept off the timeline. A telemetry frame with the usual header is
// kept as its 18 payload bytes, any other as its whole AX.25 frame: the
// payload is always the last 18 bytes of the stored frame.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "archive/archive_store.h"
#include "decoder/station_log.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Records one millisecond can hold: far more than any log stamped once.
inline constexpr std::int64_t kKeySlots = std::int64_t{1} << 19;
inline constexpr std::int64_t kFirstTimeMs = static_cast<std::int64_t>(kEarliestReceptionMs);
inline constexpr std::int64_t kMaxTimeMs = static_cast<std::int64_t>(kLatestReceptionMs) - 1;
static_assert(kMaxTimeMs < std::numeric_limits<std::int64_t>::max() / kKeySlots);

// Whether a reception time has a place on the timeline.
constexpr bool OnTimeline(std::int64_t timeMs) { return timeMs >= kFirstTimeMs && timeMs <= kMaxTimeMs; }

constexpr std::int64_t KeyOf(std::int64_t timeMs, std::int64_t numberInMs) { return timeMs * kKeySlots + numberInMs; }
constexpr std::int64_t KeyTime(std::int64_t key) { return key / kKeySlots; }
constexpr std::int64_t KeyNumberInMs(std::int64_t key) { return key % kKeySlots; }

// A key column's time in milliseconds, in SQL.
inline std::string KeyTimeSql(std::string_view keyColumn) {
  return "(" + std::string(keyColumn) + " / " + std::to_string(kKeySlots) + ")";
}

inline Payload PayloadOfStored(std::span<const std::uint8_t> stored) {
  Payload payload{};
  if (stored.size() >= kPayloadSize) std::copy_n(stored.end() - kPayloadSize, kPayloadSize, payload.begin());
  return payload;
}

// Both ends of a range as keys.
inline std::pair<std::int64_t, std::int64_t> KeyRange(const TimeRange& range) {
  const std::int64_t from = std::clamp<std::int64_t>(range.fromMs.value_or(0), 0, kMaxTimeMs + 1);
  const std::int64_t to = std::clamp<std::int64_t>(range.toMs.value_or(kMaxTimeMs + 1), 0, kMaxTimeMs + 1);
  const std::int64_t fromNumber = range.fromMs && from == *range.fromMs ? std::min<std::int64_t>(range.fromNumberInMs, kKeySlots) : 0;
  return {KeyOf(from, fromNumber), KeyOf(to, 0)};
}

}  // namespace kvt
