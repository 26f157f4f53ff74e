#include "decoder/record_table.h"

#include "decoder/channels.h"

namespace kvt {

void RecordTable::Clear() {
  slots_.Clear();
  texts_.clear();
  texts_.shrink_to_fit();
  lastText_ = 0;
}

std::string_view RecordTable::Text(std::size_t block, std::size_t offset) const {
  const std::string& texts = texts_[block];
  const auto byte = [&texts](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(texts[at]));
  };
  std::size_t length = byte(offset);
  std::size_t start = offset + 1;
  if (length >= 0x80) length = (length & 0x7F) | byte(start++) << 7;
  return {texts.data() + start, length};
}

bool RecordTable::Append(const Payload& payload, std::string_view timestamp) {
  timestamp = timestamp.substr(0, kLongestText);
  const bool sameText = Count() > 0 && Timestamp(Count()) == timestamp;
  const bool blockBegins = slots_.Size() % kSlotsPerBlock == 0;
  if (blockBegins) {
    if (!texts_.empty()) texts_.back().shrink_to_fit();  // a full block's texts take no more room than they need
    // Room for a text of this length for each slot: as the texts of a block
    // mostly are, so that they are not copied as they grow.
    texts_.emplace_back().reserve(kSlotsPerBlock * (timestamp.size() + 1));
  }
  // A block keeps the texts of its own slots: one the slot before has is stored again where a block begins.
  if (!sameText || blockBegins) {
    std::string& texts = texts_.back();
    lastText_ = texts.size();
    if (timestamp.size() < 0x80) {
      texts.push_back(static_cast<char>(timestamp.size()));
    } else {
      texts.push_back(static_cast<char>(0x80 | (timestamp.size() & 0x7F)));
      texts.push_back(static_cast<char>(timestamp.size() >> 7));
    }
    texts.append(timestamp);
  }
  Slot slot{payload, {}};
  for (std::size_t i = 0; i < slot.text.size(); ++i) slot.text[i] = static_cast<std::uint8_t>(lastText_ >> (8 * i));
  slots_.PushBack(slot);
  return !sameText;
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
  const auto index = static_cast<std::size_t>(n - 1);
  const std::array<std::uint8_t, 3>& text = slots_[index].text;
  return Text(index / kSlotsPerBlock, text[0] | std::size_t{text[1]} << 8 | std::size_t{text[2]} << 16);
}

}  // namespace kvt
