#pragma once
// The records of a stretch of time as a batch matches frames against them:
// read once, then kept up to date by the batch. A log or an export comes in
// time order, so one read serves the frames of the next quarter of an hour
// rather than one read per frame.
//
// A frame finds its record by these rules:
// - the frame of a source (its source and offset) is known, whoever is
//   named as its station: a log added again, under any comment, adds nothing;
// - the frames of one stream (one station's receptions from one source) are
//   never merged with each other, however alike and close in time: a log
//   stamped once holds thousands of frames of one millisecond;
// - otherwise the same bytes within a few seconds are the same frame,
//   heard by another station or brought by another source: the earliest
//   record of those bytes that this stream has not claimed yet.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/sqlite_db.h"
#include "decoder/frame_layout.h"

namespace kvt {

// One reception of a record.
struct Claim {
  std::int64_t station;
  std::int64_t source;
  std::int64_t offset;
};

class RecordWindow {
 public:
  using Bytes = std::span<const std::uint8_t>;

  // Makes sure [fromMs, toMs) is held, reading ahead with `records` (key,
  // frame, station, source, offset of the records of a key range) and
  // `receptions` (record, station, source, offset of a key range).
  int Cover(sqlite::Statement& records, sqlite::Statement& receptions, std::int64_t fromMs, std::int64_t toMs);

  // The record that holds this very frame of the source.
  std::optional<std::int64_t> Known(Bytes frame, std::int64_t source, std::int64_t offset) const;
  // The earliest record of these bytes in [fromMs, toMs) that the stream of
  // `station` and `source` has not claimed.
  std::optional<std::int64_t> Unclaimed(Bytes frame, std::int64_t fromMs, std::int64_t toMs, std::int64_t station,
                                        std::int64_t source);
  bool HeardBy(std::int64_t key, std::int64_t station) const;
  // The next free key of millisecond `timeMs` (held), if it has one left.
  std::optional<std::int64_t> FreeKeyIn(std::int64_t timeMs) const;

  void Insert(std::int64_t key, Bytes frame, const Claim& claim);
  void AddClaim(std::int64_t key, const Claim& claim);
  void Move(std::int64_t from, std::int64_t to);
  void Clear();

 private:
  // A stored frame's bytes, a key of its own.
  struct FrameBytes {
    std::uint8_t size = 0;
    std::array<std::uint8_t, kTelemetryFrameLength - 2> bytes{};
    static FrameBytes Of(Bytes frame);
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), size}; }
    bool operator==(const FrameBytes&) const = default;
  };
  struct FrameBytesHash {
    std::size_t operator()(const FrameBytes& frame) const { return std::hash<std::string_view>{}(frame.Text()); }
  };
  struct Stream {
    std::int64_t station = -1;
    std::int64_t source = -1;
    bool operator==(const Stream&) const = default;
  };
  struct SourceOffset {
    std::int64_t source;
    std::int64_t offset;
    bool operator==(const SourceOffset&) const = default;
  };
  struct SourceOffsetHash {
    std::size_t operator()(const SourceOffset& at) const {
      return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(at.source) * 0x9E3779B97F4A7C15ull ^
                                        static_cast<std::uint64_t>(at.offset));
    }
  };

  struct Entry {
    FrameBytes frame;
    std::vector<Claim> claims;  // the record's first reception first
    bool ClaimedBy(const Stream& stream) const;
  };
  // The records of the same bytes, in key order. Keys [claimedFrom,
  // claimedTo) are all claimed by `stream`: the frames of a stream stamped
  // once find their record without looking at each other again.
  struct Group {
    std::vector<std::int64_t> keys;
    Stream stream;
    std::size_t claimedFrom = 0;
    std::size_t claimedTo = 0;
  };

  bool Holds(std::int64_t key) const { return key >= fromKey_ && key < toKey_; }
  void Index(std::int64_t key, const Claim& claim);
  void Unindex(std::int64_t key, const Entry& entry);

  std::map<std::int64_t, Entry> entries_;
  std::unordered_map<FrameBytes, Group, FrameBytesHash> groups_;
  std::unordered_multimap<SourceOffset, std::int64_t, SourceOffsetHash> claimed_;  // to the record's key
  std::int64_t fromKey_ = 0;  // held: keys in [fromKey_, toKey_)
  std::int64_t toKey_ = 0;
};

}  // namespace kvt
