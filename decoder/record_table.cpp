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
  lastText_ = {};
}

std::pair<std::uint32_t, bool> RecordTable::InternTimestamp(std::string_view timestamp) {
  // Records stored under the same timestamp frame share its text.
  if (stamps_.Size() > 0 && lastText_ == timestamp) return {static_cast<std::uint32_t>(stamps_.Size() - 1), false};
  if (textBlocks_.empty() || kTextBlockSize - textUsed_ < timestamp.size()) {
    textBlocks_.push_back(std::make_unique_for_overwrite<std::array<char, kTextBlockSize>>());
    textUsed_ = 0;
  }
  char* text = textBlocks_.back()->data() + textUsed_;
  if (!timestamp.empty()) std::memcpy(text, timestamp.data(), timestamp.size());
  lastText_ = {text, timestamp.size()};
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

std::vector<double> RecordTable::Values(int channel) const {
  // A channel's value depends on its byte alone: 256 values stand for all.
  std::array<double, 256> valueOf{};
  for (int raw = 0; raw < 256; ++raw) {
    valueOf[static_cast<std::size_t>(raw)] = ChannelValue(channel, static_cast<std::uint8_t>(raw));
  }
  const auto index = static_cast<std::size_t>(PayloadIndexOf(channel));
  std::vector<double> values(slots_.Size());
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = valueOf[slots_[i].payload[index]];
  return values;
}

std::string_view RecordTable::Timestamp(int n) const {
  if (!Filled(n)) return {};
  return Text(slots_[static_cast<std::size_t>(n - 1)].timestamp);
}

}  // namespace kvt
