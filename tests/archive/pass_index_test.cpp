// The mission window's pass list from the archive's minute sums, the
// stations of a range, and the version that tells of new records.

#include "archive/pass_index.h"

#include <gtest/gtest.h>

#include "archive_fixtures.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using archivetest::kJan2024;
using archivetest::PayloadNumber;
using archivetest::ReceptionOf;
using fixtures::TempFolder;

constexpr std::int64_t kMinute = 60'000;

// `count` records 10 s apart from `startMs`, heard by `station`.
void AddPass(ArchiveStore& store, std::int64_t startMs, int count, const std::string& station, int first = 0) {
  std::string error;
  ArchiveStore::Batch batch = store.Begin(error);
  ASSERT_EQ(error, "");
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(first + i), startMs + i * 10'000, station, "log of " + station, first + i)), "");
  }
  ASSERT_EQ(batch.Commit(), "");
}

struct PassIndexTest : ::testing::Test {
  TempFolder folder;
  std::string path = folder.Path() + "/a.sqlite";
  std::unique_ptr<ArchiveStore> store = ArchiveStore::Open(path).store;
};

TEST_F(PassIndexTest, PassesFollowTheRecordsAsTheyCome) {
  AddPass(*store, kJan2024, 30, "A");
  AddPass(*store, kJan2024 + 100 * kMinute, 20, "B", 1000);
  AddPass(*store, kJan2024 + 200 * kMinute, 10, "A", 2000);

  PassIndex index;
  std::size_t changed = 99;
  ASSERT_EQ(index.Refresh(*store, &changed), "");
  EXPECT_EQ(changed, 0u);
  ASSERT_EQ(index.Passes().size(), 3u);
  EXPECT_EQ(index.Passes()[0].count, 30u);
  EXPECT_EQ(index.Passes()[0].firstMs, kJan2024);
  EXPECT_EQ(index.Passes()[0].lastMs, kJan2024 + 29 * 10'000);
  EXPECT_EQ(index.Passes()[1].count, 20u);
  EXPECT_EQ(index.Passes()[2].count, 10u);
  EXPECT_EQ(index.Records(), 60u);

  // Nothing new: nothing changed.
  ASSERT_EQ(index.Refresh(*store, &changed), "");
  EXPECT_EQ(changed, 3u);

  // The last pass goes on, and a new one starts.
  AddPass(*store, kJan2024 + 200 * kMinute + 100'000, 5, "C", 3000);
  AddPass(*store, kJan2024 + 300 * kMinute, 4, "C", 4000);
  ASSERT_EQ(index.Refresh(*store, &changed), "");
  EXPECT_EQ(changed, 2u);
  ASSERT_EQ(index.Passes().size(), 4u);
  EXPECT_EQ(index.Passes()[2].count, 15u);
  EXPECT_EQ(index.Passes()[3].count, 4u);

  // An older log imported later: every pass is read again.
  AddPass(*store, kJan2024 - 100 * kMinute, 3, "D", 5000);
  ASSERT_EQ(index.Refresh(*store, &changed), "");
  EXPECT_EQ(changed, 0u);
  ASSERT_EQ(index.Passes().size(), 5u);
  EXPECT_EQ(index.Passes()[0].count, 3u);
  EXPECT_EQ(index.Records(), 72u);
}

TEST_F(PassIndexTest, RecordsLessThanTheGapApartAcrossMinutesAreOnePass) {
  AddPass(*store, kJan2024, 3, "A");
  AddPass(*store, kJan2024 + 14 * kMinute, 3, "A", 100);  // 14 min after the last: the same pass
  AddPass(*store, kJan2024 + 40 * kMinute, 3, "A", 200);
  PassIndex index;
  ASSERT_EQ(index.Refresh(*store), "");
  ASSERT_EQ(index.Passes().size(), 2u);
  EXPECT_EQ(index.Passes()[0].count, 6u);
}

TEST_F(PassIndexTest, MinutesOfARange) {
  AddPass(*store, kJan2024 + 30'000, 12, "A");  // 00:00:30 to 00:02:20; the first minute ends inside the range
  std::vector<std::uint64_t> counts;
  ASSERT_EQ(store->ForEachMinute({kJan2024 + 40'000, std::nullopt}, [&](const BucketStats& minute) {
    counts.push_back(minute.count);
    return true;
  }), "");
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{3, 6, 3}));
}

TEST_F(PassIndexTest, StationsOfARangeEachOnce) {
  AddPass(*store, kJan2024, 5, "OK2XYZ");
  AddPass(*store, kJan2024 + 1000, 5, "DL1ABC");  // the same frames 1 s later: other receptions
  AddPass(*store, kJan2024 + 60 * kMinute, 5, "VK3QRP", 100);
  std::vector<std::string> stations;
  ASSERT_EQ(store->StationsIn({kJan2024, kJan2024 + 10 * kMinute}, stations), "");
  EXPECT_EQ(stations, (std::vector<std::string>{"DL1ABC", "OK2XYZ"}));
  ASSERT_EQ(store->StationsIn({}, stations), "");
  EXPECT_EQ(stations.size(), 3u);
}

TEST_F(PassIndexTest, DataVersionTellsOfAnotherWriter) {
  AddPass(*store, kJan2024, 1, "A");
  std::unique_ptr<ArchiveStore> reader = ArchiveStore::Open(path, OpenMode::ReadOnly).store;
  ASSERT_TRUE(reader);
  std::int64_t before = 0, same = 0, after = 0;
  ASSERT_EQ(reader->DataVersion(before), "");
  ASSERT_EQ(reader->DataVersion(same), "");
  AddPass(*store, kJan2024 + 60 * kMinute, 1, "A", 10);
  ASSERT_EQ(reader->DataVersion(after), "");
  EXPECT_EQ(before, same);
  EXPECT_NE(before, after);
}

}  // namespace
}  // namespace kvt
