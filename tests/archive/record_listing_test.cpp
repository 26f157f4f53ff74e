#include "archive/record_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/utc_time.h"
#include "archive_fixtures.h"
#include "decoder/channels.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using archivetest::kJan2024;
using archivetest::PayloadNumber;
using archivetest::ReceptionOf;
using fixtures::TempFolder;

// 3,000 records two seconds apart in two passes (so several stretches of the
// time order), three stations in turn and every seventh heard by a fourth.
constexpr int kRecords = 3000;

std::string StationOf(int i) {
  static const char* names[] = {"DL1ABC", "OK2XYZ", "vk3qrp"};
  return names[i % 3];
}

class RecordListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenedArchive opened = ArchiveStore::Open(path_);
    ASSERT_EQ(opened.error, "");
    std::string error;
    ArchiveStore::Batch batch = opened.store->Begin(error);
    ASSERT_EQ(error, "");
    for (int i = 0; i < kRecords; ++i) {
      const std::int64_t ms = kJan2024 + i * 2000 + (i >= kRecords / 2 ? 3'600'000 : 0);
      ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(i), ms, StationOf(i), "test", i)), "");
      if (i % 7 == 0) {
        ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(i), ms + 1000, "G4AAA", "test of G4AAA", i)), "");
      }
    }
    ASSERT_EQ(batch.Commit(), "");
    ASSERT_EQ(opened.store->ForEachRecord({}, false, [&](const ArchivedRecord& r) {
      inTimeOrder_.push_back(r);
      return true;
    }), "");
    ASSERT_EQ(inTimeOrder_.size(), std::size_t{kRecords});
  }

  std::unique_ptr<RecordListing> Open(const ListingOrder& order, const ListingFilter& filter = {}, TimeRange range = {}) {
    std::string error;
    auto listing = RecordListing::Open(path_, range, order, filter, error);
    EXPECT_EQ(error, "");
    return listing;
  }

  // Every row, read in pages of `page`.
  static std::vector<ArchivedRecord> AllRows(RecordListing& listing, std::size_t page = 97) {
    std::vector<ArchivedRecord> all, rows;
    for (std::uint64_t first = 0; first < listing.Count(); first += page) {
      EXPECT_EQ(listing.Rows(first, page, rows), "");
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }

  // The records in time order, sorted stably by `key` (ties stay in time order).
  template <typename Key>
  std::vector<ArchivedRecord> SortedBy(Key key, bool descending) const {
    std::vector<ArchivedRecord> records = inTimeOrder_;
    std::ranges::stable_sort(records, [&](const ArchivedRecord& a, const ArchivedRecord& b) {
      return descending ? key(b) < key(a) : key(a) < key(b);
    });
    return records;
  }

  static std::vector<std::int64_t> Times(const std::vector<ArchivedRecord>& records) {
    std::vector<std::int64_t> times;
    for (const ArchivedRecord& r : records) times.push_back(r.timeMs.value_or(-1));
    return times;
  }

  TempFolder folder_;
  std::string path_ = folder_.File("archive.sqlite");
  std::vector<ArchivedRecord> inTimeOrder_;
};

std::string StationsText(const ArchivedRecord& r) {
  std::string text;
  for (const std::string& s : r.stations) text += (text.empty() ? "" : ", ") + s;
  return text;
}

TEST_F(RecordListingTest, TimeOrderIsReadFromTheStoredSumsInPagesFromAnyRow) {
  for (const bool descending : {false, true}) {
    auto listing = Open({ListingKey::Time, 0, descending});
    ASSERT_TRUE(listing);
    EXPECT_FALSE(listing->Sorted());
    EXPECT_EQ(listing->Count(), std::uint64_t{kRecords});
    std::vector<ArchivedRecord> expected = inTimeOrder_;
    if (descending) std::ranges::reverse(expected);
    const std::vector<ArchivedRecord> all = AllRows(*listing);
    EXPECT_EQ(Times(all), Times(expected));
    EXPECT_EQ(all[7].stations, expected[7].stations);
    for (const std::uint64_t first : {0, 511, 512, 1499, 1500, 2999}) {
      std::vector<ArchivedRecord> rows;
      ASSERT_EQ(listing->Rows(first, 40, rows), "");
      ASSERT_EQ(rows.size(), std::min<std::size_t>(40, kRecords - first));
      EXPECT_EQ(rows.front().timeMs, expected[first].timeMs) << first;
      EXPECT_EQ(rows.back().payload, expected[first + rows.size() - 1].payload) << first;
    }
  }
}

TEST_F(RecordListingTest, ARangeListsItsRecordsOnly) {
  const TimeRange range{inTimeOrder_[100].timeMs, inTimeOrder_[2100].timeMs};
  for (const ListingKey key : {ListingKey::Time, ListingKey::Edac}) {
    auto listing = Open({key}, {}, range);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->Count(), 2000u);
    const auto rows = AllRows(*listing);
    EXPECT_EQ(std::ranges::min(Times(rows)), *inTimeOrder_[100].timeMs);
    EXPECT_EQ(std::ranges::max(Times(rows)), *inTimeOrder_[2099].timeMs);
  }
}

TEST_F(RecordListingTest, EveryColumnSortsBothWays) {
  using Record = const ArchivedRecord&;
  const struct {
    ListingOrder order;
    std::function<double(Record)> number;  // or
    bool byStations = false;
  } cases[] = {
      {{ListingKey::Channel, 0}, [](Record r) { return r.Telemetry().values[0]; }},
      {{ListingKey::Channel, 2}, [](Record r) { return r.Telemetry().values[2]; }},  // negative factor
      {{ListingKey::Channel, 3}, [](Record r) { return r.Telemetry().values[3]; }},
      {{ListingKey::Edac}, [](Record r) { return r.Telemetry().edac; }},
      {{ListingKey::StatusLow}, [](Record r) { return static_cast<std::uint8_t>(r.Telemetry().statusLow); }},
      {{ListingKey::StatusHigh}, [](Record r) { return static_cast<std::uint8_t>(r.Telemetry().statusHigh); }},
      {{ListingKey::Stations}, nullptr, true},
  };
  for (const auto& c : cases) {
    for (const bool descending : {false, true}) {
      ListingOrder order = c.order;
      order.descending = descending;
      auto listing = Open(order);
      ASSERT_TRUE(listing);
      EXPECT_TRUE(listing->Sorted());
      const auto expected = c.byStations ? SortedBy(StationsText, descending) : SortedBy(c.number, descending);
      EXPECT_EQ(Times(AllRows(*listing)), Times(expected))
          << "key " << static_cast<int>(order.key) << " channel " << order.channel << " descending " << descending;
    }
  }
}

TEST_F(RecordListingTest, TextFilterMatchesStationNamesAndTimeText) {
  const struct {
    std::string text;
    std::function<bool(const ArchivedRecord&)> matches;
  } cases[] = {
      {"VK3", [](const ArchivedRecord& r) { return std::ranges::count(r.stations, "vk3qrp") > 0; }},
      {"g4a", [](const ArchivedRecord& r) { return std::ranges::count(r.stations, "G4AAA") > 0; }},
      {"01:00:1", [](const ArchivedRecord& r) { return TableTime(*r.timeMs).find("01:00:1") != std::string::npos; }},
      {"2024-01-01 00:00:08.000", [](const ArchivedRecord& r) { return *r.timeMs == kJan2024 + 8000; }},
      {"no such", [](const ArchivedRecord&) { return false; }},
  };
  for (const auto& c : cases) {
    ListingFilter filter;
    filter.text = c.text;
    for (const ListingKey key : {ListingKey::Time, ListingKey::Channel}) {
      auto listing = Open({key, 1}, filter);
      ASSERT_TRUE(listing);
      std::vector<ArchivedRecord> expected;
      std::ranges::copy_if(key == ListingKey::Time ? inTimeOrder_ : SortedBy([](const ArchivedRecord& r) {
        return r.Telemetry().values[1];
      }, false), std::back_inserter(expected), c.matches);
      EXPECT_EQ(Times(AllRows(*listing)), Times(expected)) << c.text;
    }
  }
}

TEST_F(RecordListingTest, CrossingOnlyKeepsRecordsBeyondAYellowOrRedLimit) {
  ListingFilter filter;
  filter.crossingOnly = true;
  filter.limits[2].yellowLow = 0.0;  // Base Temp below 0 °C: its highest bytes
  filter.limits[0].redHigh = 12.0;
  auto listing = Open({}, filter);
  ASSERT_TRUE(listing);
  std::vector<ArchivedRecord> expected;
  std::ranges::copy_if(inTimeOrder_, std::back_inserter(expected), [&](const ArchivedRecord& r) {
    const TelemetryRecord t = r.Telemetry();
    for (int c = 0; c < kChannelCount; ++c) {
      if (CheckLimits(filter.limits[c], t.values[c])) return true;
    }
    return false;
  });
  EXPECT_FALSE(expected.empty());
  EXPECT_LT(expected.size(), inTimeOrder_.size());
  EXPECT_EQ(Times(AllRows(*listing)), Times(expected));

  filter.limits = {};  // no limits: nothing crosses one
  EXPECT_EQ(Open({}, filter)->Count(), 0u);
}

TEST(CrossingRuns, AreTheRawBytesBeyondTheLimits) {
  const struct {
    int channel;
    ChannelLimits limits;
    std::vector<RawRun> runs;
  } cases[] = {
      {3, {}, {}},
      // red low, yellow low, yellow high, red high
      {3, {10.0, std::nullopt, std::nullopt, 200.0}, {{0, 9}, {201, 255}}},
      {3, {std::nullopt, 10.0, 200.5, std::nullopt}, {{0, 9}, {201, 255}}},
      {3, {std::nullopt, std::nullopt, std::nullopt, 300.0}, {}},
      // Base Temp: 95 - raw * 0.62, below 0 °C from byte 154 on (-0.48 °C).
      {2, {std::nullopt, 0.0, std::nullopt, std::nullopt}, {{154, 255}}},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossingRuns(c.channel, c.limits), c.runs) << c.channel;
}

TEST_F(RecordListingTest, ASortStopsWhenCancelled) {
  const std::atomic<bool> cancel = true;
  std::string error;
  EXPECT_EQ(RecordListing::Open(path_, {}, {ListingKey::Stations}, {}, error, &cancel), nullptr);
  EXPECT_EQ(error, "cancelled");
}

TEST(RecordListing, AMissingArchiveIsAMessage) {
  TempFolder folder;
  std::string error;
  EXPECT_EQ(RecordListing::Open(folder.File("none.sqlite"), {}, {}, {}, error), nullptr);
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace kvt
