#pragma once
// The window's record table of one load: slots 1..Count(), one per telemetry
// frame in the order they came.
//
// A slot keeps only what a record is made of: the 18 payload bytes and
// where its timestamp text lies, a text the records stored under the same
// timestamp frame share. Values and texts are derived on demand, bit for bit
// as FillRecord gives them. The table grows in fixed blocks of slots (see
// BlockList); each block keeps the texts of its slots beside it, so that a
// slot names its text in three bytes. The table also keeps each record's
// reception time for the chart (see ReceptionTimes), and a text that is the
// usual one of its time (ReceptionText, as our station writes it) is not
// kept at all but written again from that time when asked for: 29 bytes a
// record, and a text of another form with its length once per timestamp
// frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/block_list.h"
#include "decoder/reception_times.h"
#include "decoder/telemetry_record.h"

namespace kvt {

class RecordTable {
 public:
  // Empties the table: every slot reads as an empty record again.
  void Clear();
  // Room for the times of up to `records` (see ReceptionTimes::Reserve).
  void Reserve(std::size_t records) { times_.Reserve(records); }

  // Number of the highest slot stored.
  int Count() const { return static_cast<int>(slots_.Size()); }

  // Stores a record in slot Count() + 1. True when its timestamp text is
  // not the one of the record before it. `usualTextMs`: the text is known to
  // be ReceptionText of this time (as a log's binary timestamp gives it).
  bool Append(const Payload& payload, std::string_view timestamp,
              std::optional<std::int64_t> usualTextMs = std::nullopt);

  // The record of slot n; an empty record (zeros, empty texts) for a slot
  // not filled, slot 0 and negative slots included.
  TelemetryRecord Record(int n) const;

  // Cheap accessors for the chart; 0 and "" for a slot not filled.
  double Value(int n, int channel) const;
  std::uint8_t Raw(int n, int channel) const;
  std::string Timestamp(int n) const;
  // The reception time of each slot (see ReceptionTimes::Times).
  std::shared_ptr<const std::vector<double>> Times() const { return times_.Times(); }
  // Channel `channel`'s value of every slot, slot 1 first.
  std::vector<double> Values(int channel) const;

 private:
  struct Slot {
    Payload payload;
    std::array<std::uint8_t, 3> text;  // where its text starts in its block's texts, low byte first
  };
  static_assert(sizeof(Slot) == kPayloadSize + 3);
  static constexpr std::size_t kSlotsPerBlock = 8192;
  // A frame's text is under 512 bytes; a longer one is cut here, so that a
  // block's texts stay within what three bytes can name.
  static constexpr std::size_t kLongestText = 2000;
  // A slot's text offset that says: the usual text of the slot's time.
  static constexpr std::size_t kTimeText = 0xFFFFFF;

  bool Filled(int n) const { return n >= 1 && n <= Count(); }
  // Whether `text` is ReceptionText(ms), without writing a whole text for
  // each record: the day's text once a day, the clock by hand.
  bool IsUsualText(std::string_view text, std::int64_t ms);
  // The text at `offset` of block `block`'s texts: its length (one byte
  // below 128, else two), then its bytes.
  std::string_view Text(std::size_t block, std::size_t offset) const;

  BlockList<Slot, kSlotsPerBlock> slots_;
  std::vector<std::string> texts_;  // the texts of each block of slots
  std::size_t lastText_ = 0;        // where the text of the last slot starts in the last block's texts, or kTimeText
  std::string lastTimestamp_;       // the text of the last slot
  std::int64_t usualDay_ = 0;       // the day (since 1970) of usualDayText_
  std::string usualDayText_;        // ReceptionText of that day's midnight
  ReceptionTimes times_;
};

}  // namespace kvt
