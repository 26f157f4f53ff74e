// The live reception's archive sink on its own: the records that wait for
// the archive are bounded, and what became of them is told at the end.

#include "station/archive_sink.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "support/log_fixtures.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

Payload PayloadNumber(int n) {
  return logmaker::TelemetryPayload(n, 0x81, 0x42, {static_cast<std::uint8_t>(n), 2, 3, 4, 5, 6, 7});
}

std::uint64_t Records(const std::string& path) {
  OpenedArchive opened = ArchiveStore::Open(path, OpenMode::ReadOnly);
  ArchiveStats stats;
  if (opened.store) {
    EXPECT_EQ(opened.store->Stats(stats), "");
  }
  return stats.records;
}

std::vector<std::string> Texts(const std::vector<ArchiveNews>& news, ArchiveNews::Kind kind) {
  std::vector<std::string> texts;
  for (const ArchiveNews& one : news) {
    if (one.kind == kind) texts.push_back(one.text);
  }
  return texts;
}

// While another program holds the archive, at most the bound waits; the
// rest is left to the log, and the end tells how many went in and where the
// others are.
TEST(ArchiveSink, RecordsBeyondTheBoundAreLeftToTheLogAndTold) {
  fixtures::TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  std::unique_ptr<ArchiveStore> other = ArchiveStore::Open(path).store;
  ASSERT_NE(other, nullptr);
  std::string error;
  std::optional<ArchiveStore::Batch> holding(other->Begin(error));
  ASSERT_EQ(error, "");

  ArchiveSink sink({path, "QX1AB", LiveSourceName("localhost", "8001", 0), folder.File("rec.kss"), 5});
  for (int n = 1; n <= 8; ++n) {
    sink.RecordReceived(n, PayloadNumber(n), 1'704'067'210'000 + n * 1000);  // 2024-01-01 00:00:1n UTC
  }
  holding.reset();
  sink.Close();

  EXPECT_EQ(Records(path), 5u);
  EXPECT_EQ(sink.Counts().newRecords, 5u);
  const std::vector<std::string> trouble = Texts(sink.TakeArchiveNews(), ArchiveNews::Kind::Trouble);
  ASSERT_EQ(trouble.size(), 2u);
  EXPECT_EQ(trouble[0], "more than 5 records wait for the archive: later ones are left out of it (they are in " +
                            folder.File("rec.kss") + ")");
  EXPECT_TRUE(trouble[1].starts_with("5 of 8 records of this reception are in the archive; 3 are not; they are in " +
                                     folder.File("rec.kss")))
      << trouble[1];
}

TEST(ArchiveSink, ALiveSourceNamesTheModemAndTheStartOfTheRun) {
  EXPECT_EQ(LiveSourceName("localhost", "8001", 1709967903250), "live localhost:8001 2024-03-09T07:05:03.250Z");
  EXPECT_EQ(LiveSourceName("::1", "8100", 0), "live [::1]:8100 1970-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace kvt
