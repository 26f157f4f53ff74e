#include "decoder/telemetry_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/channels.h"
#include "decoder/record_table.h"
#include "decoder/station_log.h"

namespace kvt {
namespace {

Payload MakePayload(std::initializer_list<std::uint8_t> head, std::uint8_t rest = 0) {
  Payload payload;
  payload.fill(rest);
  std::copy(head.begin(), head.end(), payload.begin());
  return payload;
}

TEST(FillRecord, EdacAndStatusBytesAreUnsigned) {
  const TelemetryRecord record = FillRecord(MakePayload({0xFF, 0xFF, 0x81, 0x00}), "ts");
  EXPECT_EQ(record.edac, 65535);
  EXPECT_EQ(record.statusLow, 129);
  EXPECT_EQ(record.statusHigh, 0);
  EXPECT_EQ(record.timestamp, "ts");
}

TEST(FillRecord, ChannelBytesOfZeroGiveTheOffsets) {
  const TelemetryRecord record = FillRecord(MakePayload({}), "");
  const std::array<double, kChannelCount> expected{8.12, 37.8, 95.0, 0, 0, 0, 0};
  EXPECT_EQ(record.values, expected);
}

TEST(FillRecord, ChannelsReadTheirOwnPositions) {
  // Frame positions 18..35: channel c's byte sits at 23 + 2c; the even positions between are unused.
  Payload payload;
  for (int i = 0; i < kPayloadSize; ++i) payload[i] = static_cast<std::uint8_t>(18 + i);
  const TelemetryRecord record = FillRecord(payload, "");
  for (int c = 0; c < kChannelCount; ++c) {
    EXPECT_EQ(record.values[c], ChannelValue(c, static_cast<std::uint8_t>(23 + 2 * c))) << c;
  }
  EXPECT_EQ(record.edac, 18 * 256 + 19);
  EXPECT_EQ(record.hexDump, "12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 ");
}

TEST(FillRecord, TemperatureGoesBelowZeroAbove153) {
  EXPECT_GT(ChannelValue(2, 153), 0.0);
  EXPECT_LT(ChannelValue(2, 154), 0.0);
}

TEST(HexDump, TwoUpperCaseDigitsAndASpaceEach) {
  EXPECT_EQ(FillRecord(MakePayload({5, 171, 0, 255, 0x0A}), "").hexDump,
            "05 AB 00 FF 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
}

TEST(RecordTable, SlotsReadBackAsFilledAndEmptyOtherwise) {
  RecordTable table;
  const Payload first = MakePayload({1, 2, 3, 4}, 0x40);
  const Payload second = MakePayload({9, 9, 9, 9}, 0xC0);
  table.Append(first, "stamp A");
  table.Append(second, "stamp A");
  table.Append(first, "");
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(table.Record(1), FillRecord(first, "stamp A"));
  EXPECT_EQ(table.Record(2), FillRecord(second, "stamp A"));
  EXPECT_EQ(table.Record(3), FillRecord(first, ""));
  EXPECT_EQ(table.Value(2, 4), FillRecord(second, "").values[4]);
  EXPECT_EQ(table.Timestamp(2), "stamp A");
  for (const int empty : {-1, 0, 4}) {
    EXPECT_EQ(table.Record(empty), TelemetryRecord{}) << empty;
    EXPECT_EQ(table.Value(empty, 0), 0.0);
    EXPECT_EQ(table.Timestamp(empty), "");
  }

  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Record(1), TelemetryRecord{});
}

// Many records with texts of every length: every block boundary of the
// slots and of the texts is crossed, and each record reads back as stored.
TEST(RecordTable, HoldsEveryRecordAcrossItsBlocks) {
  RecordTable table;
  auto textOf = [](int n) { return std::string(static_cast<std::size_t>(n % 511), static_cast<char>('A' + n % 26)); };
  auto payloadOf = [](int n) { return MakePayload({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}, 7); };
  constexpr int kRecords = 20000;
  for (int n = 1; n <= kRecords; ++n) table.Append(payloadOf(n), textOf(n));
  ASSERT_EQ(table.Count(), kRecords);
  for (int n = 1; n <= kRecords; ++n) {
    ASSERT_EQ(table.Timestamp(n), textOf(n)) << n;
    ASSERT_EQ(table.Record(n), FillRecord(payloadOf(n), textOf(n))) << n;
  }
  for (int channel = 0; channel < kChannelCount; ++channel) {
    const std::vector<double> values = table.Values(channel);
    ASSERT_EQ(values.size(), std::size_t{kRecords});
    for (int n = 1; n <= kRecords; ++n) ASSERT_EQ(values[n - 1], FillRecord(payloadOf(n), "").values[channel]) << n;
  }
}

// Records under one timestamp frame share its text, also across the
// blocks of the table: it counts as stored once.
TEST(RecordTable, ASharedTextReadsBackAcrossItsBlocks) {
  RecordTable table;
  constexpr int kRecords = 20000;
  int stored = 0;
  for (int n = 1; n <= kRecords; ++n) stored += table.Append(MakePayload({}), "[RX] 2008-03-29 14:20:04.902 UTC");
  EXPECT_EQ(stored, 1);
  for (int n = 1; n <= kRecords; ++n) ASSERT_EQ(table.Timestamp(n), "[RX] 2008-03-29 14:20:04.902 UTC") << n;
}

// A text of the usual form is written again from the record's time: among
// texts of other forms, under shared timestamps and across blocks, each
// reads back as stored, and the times are the texts' own.
TEST(RecordTable, UsualTextsReadBackFromTheirTimesAmongOthers) {
  RecordTable table;
  constexpr std::int64_t kFirstMs = 1206800404902;  // 2008-03-29 14:20:04.902 UTC
  std::vector<std::string> given;
  for (int n = 1; n <= 20000; ++n) {
    const std::int64_t ms = kFirstMs + n / 3 * 1001;  // three records a timestamp
    std::string text = ReceptionText(ms);
    if (n % 97 == 0) text = "[RX] 2008-03-29 14:20:04.9 UTC";  // read as a time, written otherwise
    if (n % 101 == 0) text.clear();
    if (n % 103 == 0) text = "at noon";
    if (n % 107 == 0) text = "[RX] 1969-12-31 23:59:59.500 UTC";  // of the usual form, but before our logs' times
    table.Append(MakePayload({}), text);
    given.push_back(text);
  }
  const std::shared_ptr<const std::vector<double>> times = table.Times();
  ASSERT_EQ(times->size(), given.size());
  for (int n = 1; n <= table.Count(); ++n) {
    const std::string& text = given[static_cast<std::size_t>(n - 1)];
    ASSERT_EQ(table.Timestamp(n), text) << n;
    const std::optional<std::int64_t> ms = ReceptionTimeReader().Read(text);
    const double time = (*times)[static_cast<std::size_t>(n - 1)];
    if (ms) {
      ASSERT_EQ(time, static_cast<double>(*ms) / 1000.0) << n;
    } else {
      ASSERT_TRUE(std::isnan(time)) << n;
    }
  }
}

}  // namespace
}  // namespace kvt
