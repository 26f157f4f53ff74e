#include "decoder/record_table.h"

#include <cassert>

#include "decoder/channels.h"
#include "decoder/frame_classification.h"

namespace kvt {

void RecordTable::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  timestampText_.clear();
  timestampText_.shrink_to_fit();
  timestampEnds_.clear();
  timestampEnds_.shrink_to_fit();
}

std::uint32_t RecordTable::InternTimestamp(std::string_view timestamp) {
  // Records stored under the same timestamp frame share its text.
  if (!timestampEnds_.empty()) {
    const auto last = static_cast<std::uint32_t>(timestampEnds_.size() - 1);
    if (InternedText(last) == timestamp) return last;
  }
  timestampText_.append(timestamp);
  timestampEnds_.push_back(timestampText_.size());
  return static_cast<std::uint32_t>(timestampEnds_.size() - 1);
}

void RecordTable::Store(int n, const Payload& payload, std::string_view timestamp) {
  assert(n >= 1 && n <= Count() + 1);
  const Slot slot{payload, InternTimestamp(timestamp)};
  if (n == Count() + 1) {
    slots_.push_back(slot);
  } else {
    slots_[n - 1] = slot;
  }
}

TelemetryRecord RecordTable::Record(int n) const {
  if (!Filled(n)) return TelemetryRecord{};
  return FillRecord(slots_[n - 1].payload, Timestamp(n));
}

double RecordTable::Value(int n, int channel) const {
  if (!Filled(n)) return 0.0;
  const int index = Channels[channel].PayloadPosition - kPayloadPosition;
  return ChannelValue(channel, slots_[n - 1].payload[index]);
}

std::string_view RecordTable::Timestamp(int n) const {
  if (!Filled(n)) return {};
  return InternedText(slots_[n - 1].timestamp);
}

std::string_view RecordTable::InternedText(std::uint32_t index) const {
  const std::uint64_t begin = index == 0 ? 0 : timestampEnds_[index - 1];
  return std::string_view(timestampText_).substr(begin, timestampEnds_[index] - begin);
}

}  // namespace kvt
