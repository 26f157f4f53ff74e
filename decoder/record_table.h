#pragma once
// The record table of one load: slots 1..Count(), growing as frames arrive.
//
// A slot keeps only what a record is made of (the payload bytes and the
// timestamp), about 30 bytes plus the timestamp text; values and texts are
// derived on demand, bit for bit as FillRecord gives them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/telemetry_record.h"

namespace kvt {

class RecordTable {
 public:
  // Empties the table: every slot reads as an empty record again.
  void Clear();

  // Number of the highest slot stored.
  int Count() const { return static_cast<int>(slots_.size()); }

  // Stores a record in slot n (1-based). n may be any filled slot (overwrite)
  // or the next free one.
  void Store(int n, const Payload& payload, std::string_view timestamp);

  // The record of slot n; an empty record (zeros, empty texts) for a slot
  // this load has not filled, slot 0 and negative slots included.
  TelemetryRecord Record(int n) const;

  // Cheap accessors for the chart and the command line.
  double Value(int n, int channel) const;
  std::string_view Timestamp(int n) const;

 private:
  struct Slot {
    Payload payload;
    std::uint32_t timestamp;  // index into timestampEnds_
  };
  bool Filled(int n) const { return n >= 1 && n <= Count(); }
  std::uint32_t InternTimestamp(std::string_view timestamp);
  std::string_view InternedText(std::uint32_t index) const;

  std::vector<Slot> slots_;
  // All distinct timestamp texts, back to back; text i ends at timestampEnds_[i].
  std::string timestampText_;
  std::vector<std::uint64_t> timestampEnds_;
};

}  // namespace kvt
