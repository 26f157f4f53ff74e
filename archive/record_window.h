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

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory_resource>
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

  // A stored frame's bytes as the window looks them up, made once a frame.
  struct Frame {
    std::uint8_t size = 0;
    std::array<std::uint8_t, kTelemetryFrameLength - 2> bytes;
    std::size_t hash = 0;
    explicit Frame(Bytes frame);
    bool operator==(const Frame& other) const {
      return size == other.size && std::equal(bytes.begin(), bytes.begin() + size, other.bytes.begin());
    }
  };

  // Makes sure [fromMs, toMs) is held, reading ahead with `records` (key,
  // frame, station, source, offset of the records of a key range) and
  // `receptions` (record, station, source, offset of a key range).
  int Cover(sqlite::Statement& records, sqlite::Statement& receptions, std::int64_t fromMs, std::int64_t toMs);

  // The record that holds this very frame of the source.
  std::optional<std::int64_t> Known(const Frame& frame, std::int64_t source, std::int64_t offset);
  // The earliest record of these bytes in [fromMs, toMs) that the stream of
  // `station` and `source` has not claimed.
  std::optional<std::int64_t> Unclaimed(const Frame& frame, std::int64_t fromMs, std::int64_t toMs,
                                        std::int64_t station, std::int64_t source);
  bool HeardBy(std::int64_t key, std::int64_t station) const;
  // The next free key of millisecond `timeMs` (held), if it has one left.
  std::optional<std::int64_t> FreeKeyIn(std::int64_t timeMs) const;

  void Insert(std::int64_t key, const Frame& frame, const Claim& claim);
  void AddClaim(std::int64_t key, const Claim& claim);
  void Move(std::int64_t from, std::int64_t to);
  void Clear();

 private:
  struct FrameHash {
    std::size_t operator()(const Frame& frame) const { return frame.hash; }
  };
  struct Stream {
    std::int64_t station = -1;
    std::int64_t source = -1;
    bool operator==(const Stream&) const = default;
  };
  struct Entry {
    std::int64_t key;
    Frame frame;
    Claim first;  // the record's own reception; others are in Tables::more
  };
  // The records of the same bytes, in key order. Keys [claimedFrom,
  // claimedTo) are all claimed by `stream`: the frames of a stream stamped
  // once find their record without looking at each other again.
  struct Group {
    explicit Group(std::pmr::memory_resource* memory) : keys(memory) {}
    std::pmr::vector<std::int64_t> keys;
    Stream stream;
    std::size_t claimedFrom = 0;
    std::size_t claimedTo = 0;
  };
  // Where a source's frames are, by offset: mostly appended in order.
  struct OffsetKey {
    std::int64_t offset;
    std::int64_t key;
  };
  using Offsets = std::pmr::vector<OffsetKey>;

  // Filled and emptied again every quarter of an hour of records: their
  // memory comes from one buffer and goes back with it at once.
  struct Tables {
    explicit Tables(std::pmr::memory_resource* memory)
        : entries(memory), more(memory), groups(memory), offsets(memory) {}
    std::pmr::vector<Entry> entries;                             // in key order
    std::pmr::unordered_multimap<std::int64_t, Claim> more;      // by key: the receptions after the first
    std::pmr::unordered_map<Frame, Group, FrameHash> groups;
    std::pmr::unordered_map<std::int64_t, Offsets> offsets;      // by source
  };

  bool Holds(std::int64_t key) const { return key >= fromKey_ && key < toKey_; }
  const Entry* Find(std::int64_t key) const;
  // Whether a claim of the record of `key` passes `test`.
  template <typename Test>
  bool AnyClaim(const Entry& entry, const Test& test) const;
  Group& GroupOf(const Frame& frame);
  Offsets& OffsetsOf(std::int64_t source);
  void AddEntry(std::int64_t key, const Frame& frame, const Claim& first);
  void AddMore(std::int64_t key, const Claim& claim);
  void Index(std::int64_t key, const Claim& claim);
  void Unindex(std::int64_t key, const Claim& claim);

  std::pmr::monotonic_buffer_resource memory_;
  std::optional<Tables> tables_{std::in_place, &memory_};
  std::int64_t lastSource_ = -1;  // OffsetsOf's last answer, for a batch of one source
  Offsets* lastOffsets_ = nullptr;
  std::int64_t fromKey_ = 0;  // held: keys in [fromKey_, toKey_)
  std::int64_t toKey_ = 0;
};

}  // namespace kvt
