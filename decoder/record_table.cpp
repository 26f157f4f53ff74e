/*
 * Stores one slot per telemetry record, holding its payload and a three-byte reference to its
 * timestamp text. Texts are packed per block of kSlotsPerBlock slots, each as a length prefix
 * followed by the text. A slot whose text is the standard rendering of its reception time stores
 * kTimeText instead, and the text is rebuilt from times_. Append makes that choice for each
 * record, Timestamp and Text reverse it, and Clear empties everything for a new load.
 */
#include "decoder/record_table.h"

#include <cmath>
#include <optional>

#include "decoder/channels.h"
#include "decoder/station_log.h"

namespace kvt {

void RecordTable::Clear() {
  slots_.Clear();
  texts_.clear();
  // Unlike times_, which keeps its room, the text blocks give their memory back.
  texts_.shrink_to_fit();
  lastText_ = 0;
  lastTimestamp_.clear();
  times_.Clear();
}

std::string_view RecordTable::Text(std::size_t block, std::size_t offset) const {
  const std::string& texts = texts_[block];
  const auto byte = [&texts](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(texts[at]));
  };
  std::size_t length = byte(offset);
  std::size_t start = offset + 1;
  // A prefix at or above 0x80 carries seven low bits plus a second byte: length 200 is stored as
  // 0xC8, 0x01 and decodes to 72 | 1 << 7 = 200.
  if (length >= 0x80) length = (length & 0x7F) | byte(start++) << 7;
  return {texts.data() + start, length};
}

namespace {

// Within the times logs hold in binary form: what our station writes.
bool InLogTimes(std::int64_t ms) {
  return ms >= static_cast<std::int64_t>(kEarliestReceptionMs) && ms < static_cast<std::int64_t>(kLatestReceptionMs);
}

}  // namespace

bool RecordTable::IsUsualText(std::string_view text, std::int64_t ms) {
  if (!InLogTimes(ms)) return false;
  constexpr std::int64_t kDayMs = 86'400'000;
  const std::int64_t day = ms / kDayMs;
  // The day's reference text is rendered once per day number and reused while records stay on that
  // day.
  if (day != usualDay_ || usualDayText_.empty()) {
    usualDay_ = day;
    usualDayText_ = ReceptionText(day * kDayMs);
  }
  // "HH:MM:SS.mmm" at kTimestampClock; around it, the day's text.
  constexpr std::size_t kClockEnd = kTimestampClock + kTimestampClockLength + 4;
  const std::string_view dayText = usualDayText_;
  // Everything outside the clock field, including the length, must equal the reference text.
  if (text.size() != dayText.size() || text.substr(0, kTimestampClock) != dayText.substr(0, kTimestampClock) ||
      text.substr(kClockEnd) != dayText.substr(kClockEnd)) {
    return false;
  }
  const std::int64_t inDay = ms - day * kDayMs;
  // For 3,723,045 ms into the day the fields are 1, 2 and 3 and the fraction is 45, giving
  // "01:02:03.045".
  const std::int64_t fields[] = {inDay / 3'600'000, inDay / 60'000 % 60, inDay / 1000 % 60};
  char clock[kClockEnd - kTimestampClock];
  for (std::size_t i = 0; i < 3; ++i) {
    clock[3 * i] = static_cast<char>('0' + fields[i] / 10);
    clock[3 * i + 1] = static_cast<char>('0' + fields[i] % 10);
    clock[3 * i + 2] = i < 2 ? ':' : '.';
  }
  const std::int64_t fraction = inDay % 1000;
  clock[9] = static_cast<char>('0' + fraction / 100);
  clock[10] = static_cast<char>('0' + fraction / 10 % 10);
  clock[11] = static_cast<char>('0' + fraction % 10);
  return text.substr(kTimestampClock, sizeof clock) == std::string_view(clock, sizeof clock);
}

bool RecordTable::Append(const Payload& payload, std::string_view timestamp, std::optional<std::int64_t> usualTextMs) {
  // The timestamp is cut to kLongestText before it is compared or stored.
  timestamp = timestamp.substr(0, kLongestText);
  // A run of records under one timestamp shares its time and its text.
  const bool sameText = Count() > 0 && lastTimestamp_ == timestamp;
  const bool blockBegins = slots_.Size() % kSlotsPerBlock == 0;
  if (blockBegins) {
    if (!texts_.empty()) texts_.back().shrink_to_fit();  // a full block's texts take no more room than they need
    texts_.emplace_back();
  }
  if (sameText) {
    times_.AppendUnderLast();
  } else {
    lastTimestamp_.assign(timestamp);
    // A time the caller already knows is used without parsing, and no text is stored.
    if (usualTextMs && InLogTimes(*usualTextMs)) {
      times_.AppendTime(*usualTextMs);
      lastText_ = kTimeText;
    } else {
      const std::optional<std::int64_t> time = times_.Append(timestamp);
      // The parsed timestamp keeps its text only when it is not the standard rendering of its
      // time.
      lastText_ = time && IsUsualText(timestamp, *time) ? kTimeText : 0;
    }
  }
  // A block keeps the texts of its own slots: one the slot before has is stored again where a block begins.
  if (lastText_ != kTimeText && (!sameText || blockBegins)) {
    std::string& texts = texts_.back();
    // Room for a text of this length for each slot, as the texts of a
    // block mostly are, so that they are not copied as they grow.
    if (texts.empty()) texts.reserve(kSlotsPerBlock * (timestamp.size() + 1));
    // The offset of the length prefix within the block's texts is what the slot will reference.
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
  // The reference is stored little-endian: offset 0x012345 becomes the bytes 0x45, 0x23, 0x01.
  for (std::size_t i = 0; i < slot.text.size(); ++i) slot.text[i] = static_cast<std::uint8_t>(lastText_ >> (8 * i));
  slots_.PushBack(slot);
  // True when this record started a new timestamp.
  return !sameText;
}

TelemetryRecord RecordTable::Record(int n) const {
  // n is a 1-based slot number, so slot n lives at index n - 1; an unfilled slot gives an empty
  // record.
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
  // Each slot's byte selects its precomputed value, so values[i] belongs to slot i + 1.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = valueOf[slots_[i].payload[index]];
  return values;
}

std::string RecordTable::Timestamp(int n) const {
  if (!Filled(n)) return {};
  const auto index = static_cast<std::size_t>(n - 1);
  const std::array<std::uint8_t, 3>& text = slots_[index].text;
  const std::size_t offset = text[0] | std::size_t{text[1]} << 8 | std::size_t{text[2]} << 16;
  // The text is rebuilt from the stored seconds, rounded back to milliseconds.
  if (offset == kTimeText) return ReceptionText(std::llround(times_.At(index) * 1000.0));
  // The block is found from the slot index, because the offset is relative to that block's texts.
  return std::string(Text(index / kSlotsPerBlock, offset));
}

}  // namespace kvt
