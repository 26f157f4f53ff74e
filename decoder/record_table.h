#pragma once
// The window's record table of one load: slots 1..Count(), one per telemetry
// frame in the order they came.
//
// A slot keeps only what a record is made of: the 18 payload bytes and its
// timestamp, whose text is shared by the records stored under the same
// timestamp frame. Values and texts are derived on demand, bit for bit as
// FillRecord gives them. The table grows in fixed blocks (see BlockList).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include <string_view>
#include <utility>

#include "decoder/block_list.h"
#include "decoder/telemetry_record.h"

namespace kvt {

class RecordTable {
 public:
  // Empties the table: every slot reads as an empty record again.
  void Clear();

  // Number of the highest slot stored.
  int Count() const { return static_cast<int>(slots_.Size()); }

  // Stores a record in slot Count() + 1. True when its timestamp text is
  // not the one of the record before it.
  bool Append(const Payload& payload, std::string_view timestamp);

  // The record of slot n; an empty record (zeros, empty texts) for a slot
  // not filled, slot 0 and negative slots included.
  TelemetryRecord Record(int n) const;

  // Cheap accessors for the chart; 0 and "" for a slot not filled.
  double Value(int n, int channel) const;
  std::uint8_t Raw(int n, int channel) const;
  std::string_view Timestamp(int n) const;
  // Channel `channel`'s value of every slot, slot 1 first.
  std::vector<double> Values(int channel) const;

 private:
  struct Slot {
    Payload payload;
    std::uint32_t timestamp;  // index into stamps_
  };
  // Where a timestamp text lies in the text blocks.
  struct TextPlace {
    std::uint32_t block;
    std::uint16_t offset;
    std::uint16_t length;
  };
  static constexpr std::size_t kSlotsPerBlock = 8192;
  static constexpr std::size_t kTextBlockSize = 64 * 1024;  // a frame's text (< 512 bytes) never straddles two

  bool Filled(int n) const { return n >= 1 && n <= Count(); }
  // The index of `timestamp`'s text, and whether it was stored anew.
  std::pair<std::uint32_t, bool> InternTimestamp(std::string_view timestamp);
  std::string_view Text(std::uint32_t index) const;

  BlockList<Slot, kSlotsPerBlock> slots_;
  BlockList<TextPlace, kSlotsPerBlock> stamps_;
  std::vector<std::unique_ptr<std::array<char, kTextBlockSize>>> textBlocks_;
  std::size_t textUsed_ = kTextBlockSize;  // in the last text block
  std::string_view lastText_;               // the text stored last, in its block
};

}  // namespace kvt
