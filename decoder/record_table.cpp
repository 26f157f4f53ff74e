#include "decoder/record_table.h"

#include <cstring>

#include "decoder/channels.h"

namespace kvt {

void RecordTable::Clear() {
  slots_.Clear();
  stamps_.Clear();
  textBlocks_.clear();
  textBlocks_.shrink_to_fit();
  textUsed_ = kTextBlockSize;
}

std::pair<std::uint32_t, bool> RecordTable::InternTimestamp(std::string_view timestamp) {
  // Records stored under the same timestamp frame share its text.
  if (stamps_.Size() > 0) {
    const auto last = static_cast<std::uint32_t>(stamps_.Size() - 1);
    if (Text(last) == timestamp) return {last, false};
  }
  if (textBlocks_.empty() || kTextBlockSize - textUsed_ < timestamp.size()) {
    textBlocks_.push_back(std::make_unique_for_overwrite<std::array<char, kTextBlockSize>>());
    textUsed_ = 0;
  }
  if (!timestamp.empty()) std::memcpy(textBlocks_.back()->data() + textUsed_, timestamp.data(), timestamp.size());
  stamps_.PushBack(TextPlace{static_cast<std::uint32_t>(textBlocks_.size() - 1), static_cast<std::uint16_t>(textUsed_),
                             static_cast<std::uint16_t>(timestamp.size())});
  textUsed_ += timestamp.size();
  return {static_cast<std::uint32_t>(stamps_.Size() - 1), true};
}

std::string_view RecordTable::Text(std::uint32_t index) const {
  const TextPlace& place = stamps_[index];
  return {textBlocks_[place.block]->data() + place.offset, place.length};
}

bool RecordTable::Append(const Payload& payload, std::string_view timestamp) {
  const auto [index, stored] = InternTimestamp(timestamp);
  slots_.PushBack(Slot{payload, index});
  return stored;
}

TelemetryRecord RecordTable::Record(int n) const {
  if (!Filled(n)) return TelemetryRecord{};
  return FillRecord(slots_[static_cast<std::size_t>(n - 1)].payload, Timestamp(n));
}

std::uint8_t RecordTable::Raw(int n, int channel) const {
  if (!Filled(n)) return 0;
  return slots_[static_cast<std::size_t>(n - 1)].payload[PayloadIndexOf(channel)];
}

double RecordTable::Value(int n, int channel) const {
  return Filled(n) ? ChannelValue(channel, Raw(n, channel)) : 0.0;
}

std::string_view RecordTable::Timestamp(int n) const {
  if (!Filled(n)) return {};
  return Text(slots_[static_cast<std::size_t>(n - 1)].timestamp);
}

}  // namespace kvt
