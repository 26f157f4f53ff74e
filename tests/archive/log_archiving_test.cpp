#include "archive/log_archiving.h"

#include <gtest/gtest.h>

#include "archive_fixtures.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using archivetest::kJan2024;
using fixtures::TempFolder;

constexpr int kFrames = 40;

class LogArchivingTest : public ::testing::Test {
 protected:
  LogArchivingTest() : log_(folder_.File("pass.kss")) {
    folder_.Write("pass.kss", archivetest::MakePass(7, kFrames, kJan2024).log);
    OpenedArchive opened = ArchiveStore::Open(folder_.File("archive.sqlite"));
    EXPECT_EQ(opened.error, "");
    store_ = std::move(opened.store);
  }

  ArchiveStats Stats() {
    ArchiveStats stats;
    EXPECT_EQ(store_->Stats(stats), "");
    return stats;
  }

  TempFolder folder_;
  std::string log_;
  std::unique_ptr<ArchiveStore> store_;
};

TEST_F(LogArchivingTest, AddsTheLogOnceInOneBatch) {
  const LogArchiving first = ArchiveLog(*store_, "QX7ZZ", log_, [] { return false; });
  EXPECT_EQ(first.result, LoadResult::Finished);
  EXPECT_EQ(first.failure, "");
  EXPECT_FALSE(first.stopped);
  EXPECT_EQ(first.counts.newRecords, std::uint64_t{kFrames});
  EXPECT_EQ(Stats().receptions, std::uint64_t{kFrames});

  const LogArchiving again = ArchiveLog(*store_, "QX7ZZ", log_, [] { return false; });
  EXPECT_EQ(again.counts.newRecords + again.counts.newReceptions, 0u);
  EXPECT_EQ(again.counts.known, std::uint64_t{kFrames});
  EXPECT_EQ(Stats().receptions, std::uint64_t{kFrames});
}

// A log is known by its bytes: a copy of it under another name, added
// under another station name (the comment changed since), adds nothing, be
// its frames timed or not.
TEST_F(LogArchivingTest, ACopyOfALogAddsNothingWhateverTheStation) {
  std::vector<std::uint8_t> untimed;
  for (int i = 0; i < 5; ++i) {
    const std::vector<std::uint8_t> frame =
        logmaker::ModemFrame(0, logmaker::TelemetryAx25(archivetest::PayloadNumber(i)));
    untimed.insert(untimed.end(), frame.begin(), frame.end());
  }
  folder_.Write("untimed.kss", untimed);
  for (const char* name : {"pass.kss", "untimed.kss"}) {
    const std::string log = folder_.File(name);
    const std::string copy = folder_.File(std::string("copy of ") + name);
    fixtures::WriteFile(copy, fixtures::ReadFile(log));
    const LogArchiving first = ArchiveLog(*store_, "QX7ZZ", log, [] { return false; });
    ASSERT_EQ(first.failure, "");
    const ArchiveStats before = Stats();
    for (const char* station : {"QX7ZZ", "ANOTHER"}) {
      const LogArchiving again = ArchiveLog(*store_, station, copy, [] { return false; });
      EXPECT_EQ(again.counts.newRecords + again.counts.newReceptions, 0u) << name << ", " << station;
      EXPECT_EQ(again.counts.known, first.counts.newRecords) << name << ", " << station;
      EXPECT_EQ(Stats().records, before.records) << name;
      EXPECT_EQ(Stats().receptions, before.receptions) << name;
    }
  }
}

TEST_F(LogArchivingTest, AStopLeavesTheArchiveAsItWas) {
  int asked = 0;
  const LogArchiving stopped = ArchiveLog(*store_, "QX7ZZ", log_, [&] { return ++asked > 1; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.counts.newRecords, 0u);
  EXPECT_EQ(Stats().receptions, 0u);
  EXPECT_EQ(Stats().records, 0u);
}

TEST_F(LogArchivingTest, AnUnreadableLogAddsNothing) {
  const LogArchiving missing = ArchiveLog(*store_, "QX7ZZ", folder_.File("missing.kss"), [] { return false; });
  EXPECT_EQ(missing.result, LoadResult::LogUnreadable);
  EXPECT_EQ(Stats().receptions, 0u);
}

}  // namespace
}  // namespace kvt
