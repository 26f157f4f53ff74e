#include "archive/archive_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>

#include "archive/archive_writer.h"
#include "archive/bucket_stats.h"
#include "decoder/channels.h"
#include "archive_fixtures.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using archivetest::kJan2024;
using archivetest::PayloadNumber;
using archivetest::ReceptionOf;
using fixtures::TempFolder;

std::unique_ptr<ArchiveStore> OpenStore(const std::string& path, OpenMode mode = OpenMode::ReadWrite) {
  OpenedArchive opened = ArchiveStore::Open(path, mode);
  EXPECT_EQ(opened.error, "");
  return std::move(opened.store);
}

std::string AddAll(ArchiveStore& store, const std::vector<Reception>& receptions) {
  std::string error;
  ArchiveStore::Batch batch = store.Begin(error);
  for (const Reception& reception : receptions) {
    if (error.empty()) error = batch.Add(reception);
  }
  return error.empty() ? batch.Commit() : error;
}

std::vector<ArchivedRecord> AllRecords(ArchiveStore& store, TimeRange range = {}, bool withoutTime = true) {
  std::vector<ArchivedRecord> records;
  EXPECT_EQ(store.ForEachRecord(range, withoutTime, [&](const ArchivedRecord& r) {
    records.push_back(r);
    return true;
  }), "");
  return records;
}

BucketStats MinuteStats(ArchiveStore& store, std::int64_t minuteMs) {
  BucketStats total;
  store.ForEachSpan({minuteMs, minuteMs + 60'000}, 1, [&](const BucketStats& s) {
    total.Merge(s);
    return true;
  });
  return total;
}

// The stored minute sums of [fromMs, toMs) are those of the records there.
void ExpectMinuteSumsMatch(ArchiveStore& store, std::int64_t fromMs, std::int64_t toMs) {
  std::map<std::int64_t, BucketStats> expected;
  for (const ArchivedRecord& r : AllRecords(store, {fromMs, toMs}, false)) {
    expected[*r.timeMs - (*r.timeMs % 60'000 + 60'000) % 60'000].Add(*r.timeMs, r.payload);
  }
  for (std::int64_t minute = fromMs; minute < toMs; minute += 60'000) {
    EXPECT_EQ(MinuteStats(store, minute), expected[minute]) << "minute at " << minute;
  }
}

// ---- Identity ---------------------------------------------------------------

struct SameFrameCase {
  const char* name;
  std::int64_t firstMs;   // station A's time, added first
  std::int64_t secondMs;  // station B's time
  std::size_t records;
  std::int64_t recordMs;  // the first record's time
};

void PrintTo(const SameFrameCase& c, std::ostream* os) { *os << c.name; }

class SameFrame : public testing::TestWithParam<SameFrameCase> {};

TEST_P(SameFrame, IsOneRecordWithinTwoSecondsAtTheEarliestTime) {
  const SameFrameCase& c = GetParam();
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  const Payload payload = PayloadNumber(5);
  ASSERT_EQ(AddAll(*store, {ReceptionOf(payload, kJan2024 + c.firstMs, "A")}), "");
  ASSERT_EQ(AddAll(*store, {ReceptionOf(payload, kJan2024 + c.secondMs, "B")}), "");

  const auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), c.records);
  EXPECT_EQ(records[0].timeMs, kJan2024 + c.recordMs);
  if (c.records == 1) {
    EXPECT_EQ(records[0].stations, (std::vector<std::string>{"A", "B"}));
  }
  // The stored minute sums follow the record wherever it went.
  ExpectMinuteSumsMatch(*store, kJan2024 - 60'000, kJan2024 + 120'000);
}

INSTANTIATE_TEST_SUITE_P(
    Archive, SameFrame,
    testing::Values(SameFrameCase{"SecondStationLater", 10'000, 11'000, 1, 10'000},
                    SameFrameCase{"SecondStationEarlier", 11'000, 10'000, 1, 10'000},
                    SameFrameCase{"JustWithinTwoSeconds", 10'000, 12'000, 1, 10'000},
                    SameFrameCase{"BeyondTwoSeconds", 10'000, 12'001, 2, 10'000},
                    SameFrameCase{"EarlierIntoTheMinuteBefore", 500, -700, 1, -700}),
    [](const auto& info) { return std::string(info.param.name); });

// A second log of the same pass, from a station the archive knows, in a run
// of its own: new records into minutes whose sums are stored already.
TEST(Archive, MoreRecordsOfStoredMinutesAddToTheirSums) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  std::vector<Reception> first, second;
  for (int i = 0; i < 40; ++i) {
    first.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + i * 15'000, i % 2 ? "A" : "B", "log a", i));
    second.push_back(ReceptionOf(PayloadNumber(100 + i), kJan2024 + i * 15'000 + 7'000, i % 2 ? "B" : "A", "log b", i));
  }
  ASSERT_EQ(AddAll(*OpenStore(path), first), "");
  auto store = OpenStore(path);
  ASSERT_EQ(AddAll(*store, second), "");

  const auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), 80u);
  EXPECT_EQ(records[1].stations, (std::vector<std::string>{"A"}));
  ExpectMinuteSumsMatch(*store, kJan2024, kJan2024 + 11 * 60'000);
  std::uint64_t count = 0;
  ASSERT_EQ(store->CountRecords({}, count), "");
  EXPECT_EQ(count, 80u);
}

TEST(Archive, AddingTheSameReceptionsAgainChangesNothing) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::vector<Reception> receptions;
  for (int i = 0; i < 50; ++i) receptions.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + i * 4000, "A", "log x", i));
  receptions.push_back(ReceptionOf(PayloadNumber(99), std::nullopt, "A", "log x", 50));
  ASSERT_EQ(AddAll(*store, receptions), "");
  ArchiveStats before;
  ASSERT_EQ(store->Stats(before), "");
  const auto recordsBefore = AllRecords(*store);

  std::string error;
  ArchiveStore::Batch again = store->Begin(error);
  for (const Reception& reception : receptions) ASSERT_EQ(again.Add(reception), "");
  ASSERT_EQ(again.Commit(), "");
  EXPECT_EQ(again.Counts().known, receptions.size());

  ArchiveStats after;
  ASSERT_EQ(store->Stats(after), "");
  EXPECT_EQ(after.records, before.records);
  EXPECT_EQ(after.receptions, before.receptions);
  EXPECT_EQ(AllRecords(*store).size(), recordsBefore.size());
}

TEST(Archive, RecordsWithoutTimeAreCountedButOffTheTimeline) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  ASSERT_EQ(AddAll(*store, {ReceptionOf(PayloadNumber(1), kJan2024, "A", "log x", 1),
                            ReceptionOf(PayloadNumber(2), std::nullopt, "A", "log x", 2)}),
            "");
  EXPECT_EQ(AllRecords(*store, {}, false).size(), 1u);
  const auto all = AllRecords(*store, {}, true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[1].timeMs.has_value());
  EXPECT_EQ(all[1].payload, PayloadNumber(2));
  ArchiveStats stats;
  ASSERT_EQ(store->Stats(stats), "");
  EXPECT_EQ(stats.records, 2u);
  EXPECT_EQ(stats.recordsWithoutTime, 1u);
  EXPECT_EQ(stats.firstMs, kJan2024);
}

TEST(Archive, OtherFramesAreNotKept) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::string error;
  ArchiveStore::Batch batch = store->Begin(error);
  Reception other = ReceptionOf(PayloadNumber(1), kJan2024, "A");
  other.ax25.pop_back();
  AddOutcome outcome = AddOutcome::NewRecord;
  ASSERT_EQ(batch.Add(other, &outcome), "");
  EXPECT_EQ(outcome, AddOutcome::NotTelemetry);
  ASSERT_EQ(batch.Commit(), "");
  EXPECT_TRUE(AllRecords(*store).empty());
}

TEST(Archive, StateIsKeptWithTheBatchItDescribes) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  {
    std::string error;
    ArchiveStore::Batch batch = store->Begin(error);
    ASSERT_EQ(batch.SetState("push http://x", "5"), "");
    // Not committed: gone with the batch.
  }
  EXPECT_FALSE(store->State("push http://x").has_value());
  std::string error;
  ArchiveStore::Batch batch = store->Begin(error);
  ASSERT_EQ(batch.SetState("push http://x", "7"), "");
  ASSERT_EQ(batch.Commit(), "");
  EXPECT_EQ(store->State("push http://x"), "7");
}

// ---- Sums over time ---------------------------------------------------------

// Records over ten days, a pass of 150 records every 100 minutes.
std::vector<Reception> TenDays() {
  std::vector<Reception> receptions;
  int n = 0;
  for (std::int64_t pass = kJan2024; pass < kJan2024 + 10 * 86'400'000; pass += 100 * 60'000) {
    for (int i = 0; i < 150; ++i, ++n) {
      receptions.push_back(ReceptionOf(PayloadNumber(n % 4000), pass + i * 4'321, "A", "log", n));
    }
  }
  return receptions;
}

struct SpanCase {
  const char* name;
  std::int64_t fromMs;
  std::int64_t widthMs;  // spans that no stored sum straddles
  int spans;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class Spans : public testing::TestWithParam<SpanCase> {};

TEST_P(Spans, AreTheSumsOfTheirRecords) {
  const SpanCase& c = GetParam();
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  ASSERT_EQ(AddAll(*store, TenDays()), "");
  const TimeRange range{c.fromMs, c.fromMs + c.widthMs * c.spans};

  std::map<std::int64_t, BucketStats> expected;
  std::map<std::int64_t, std::array<double, kChannelCount>> valueSums;  // calibrated, per span and channel
  for (const ArchivedRecord& r : AllRecords(*store, range, false)) {
    const std::int64_t span = (*r.timeMs - c.fromMs) / c.widthMs;
    expected[span].Add(*r.timeMs, r.payload);
    for (int channel = 0; channel < kChannelCount; ++channel) {
      valueSums[span][static_cast<std::size_t>(channel)] += ChannelValue(channel, r.payload[PayloadIndexOf(channel)]);
    }
  }
  // A span's mean is its records' mean value, however it is asked for.
  for (const auto& [index, stats] : expected) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
      const double mean = valueSums[index][static_cast<std::size_t>(channel)] / static_cast<double>(stats.count);
      EXPECT_NEAR(stats.Mean(channel), mean, 1e-9) << "span " << index << ", channel " << channel;
      EXPECT_NEAR(stats.Mean(channel, 1.0 / static_cast<double>(stats.count)), mean, 1e-9) << "span " << index;
    }
  }
  // Read from the file, then with the sums kept in memory: twice, the second time from memory alone.
  for (const int read : {0, 1, 2}) {
    store->KeepSumsInMemory(read > 0);
    std::vector<BucketStats> spans;
    ASSERT_EQ(store->ForEachSpan(range, c.spans, [&](const BucketStats& s) {
      spans.push_back(s);
      return true;
    }), "");
    ASSERT_EQ(spans.size(), expected.size()) << "read " << read;
    std::size_t i = 0;
    for (const auto& [index, stats] : expected) EXPECT_EQ(spans[i++], stats) << "read " << read << ", span " << index;
  }

  std::uint64_t count = 0;
  ASSERT_EQ(store->CountRecords(range, count), "");
  std::uint64_t total = 0;
  for (const auto& [index, stats] : expected) total += stats.count;
  EXPECT_EQ(count, total);
}

INSTANTIATE_TEST_SUITE_P(
    Archive, Spans,
    testing::Values(SpanCase{"Days", kJan2024, 86'400'000, 10}, SpanCase{"TwoDays", kJan2024, 2 * 86'400'000, 5},
                    SpanCase{"Minutes", kJan2024 + 3 * 60'000, 7 * 60'000, 40},
                    SpanCase{"Seconds", kJan2024 + 1234, 10'000, 100},
                    SpanCase{"Hours", kJan2024 + 3 * 3'600'000, 3'600'000, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, SpansNeverExceedTheirNumber) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  ASSERT_EQ(AddAll(*store, TenDays()), "");
  for (const int n : {1, 3, 17, 500, 2000}) {
    int spans = 0;
    std::uint64_t count = 0;
    ASSERT_EQ(store->ForEachSpan({}, n, [&](const BucketStats& s) {
      ++spans;
      count += s.count;
      return true;
    }), "");
    EXPECT_LE(spans, n);
    EXPECT_EQ(count, TenDays().size());
  }
}

// Pan and zoom steps over ten days, each read from memory as the mission
// window reads it and again from the file: the same spans.
TEST(Archive, SpansKeptInMemoryFollowPanAndZoomSteps) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  ASSERT_EQ(AddAll(*OpenStore(path), TenDays()), "");
  auto fromFile = OpenStore(path, OpenMode::ReadOnly);
  auto fromMemory = OpenStore(path, OpenMode::ReadOnly);
  fromMemory->KeepSumsInMemory(true);
  auto spans = [](ArchiveStore& store, const TimeRange& range) {
    std::vector<BucketStats> all;
    EXPECT_EQ(store.ForEachSpan(range, 300, [&](const BucketStats& s) {
      all.push_back(s);
      return true;
    }), "");
    return all;
  };
  // Each zoom (what a pixel covers at 300 pixels) panned over the ten days a third of its length at a time.
  constexpr std::int64_t kHour = 3'600'000;
  constexpr std::int64_t kDay = 24 * kHour;
  for (const std::int64_t length : {2 * kHour /* seconds: the records */, 6 * kHour /* minutes */,
                                    20 * kDay /* hours */, 400 * kDay /* days */}) {
    for (std::int64_t from = kJan2024 - length / 2; from < kJan2024 + 10 * kDay; from += length / 3) {
      const TimeRange range{from, from + length};
      ASSERT_EQ(spans(*fromMemory, range), spans(*fromFile, range)) << "from " << from << ", " << length << " ms";
    }
  }
}

// The spans of the whole archive (or of `range`) at `n` pixels, counts only.
std::vector<std::uint64_t> SpanCounts(ArchiveStore& store, int n = 200, const TimeRange& range = {}) {
  std::vector<std::uint64_t> counts;
  EXPECT_EQ(store.ForEachSpan(range, n, [&](const BucketStats& s) {
    counts.push_back(s.count);
    return true;
  }), "");
  return counts;
}

std::uint64_t Sum(const std::vector<std::uint64_t>& counts) {
  std::uint64_t total = 0;
  for (const std::uint64_t c : counts) total += c;
  return total;
}

TEST(Archive, SumsKeptInMemoryFollowEveryChange) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  auto writer = OpenStore(path);
  ASSERT_EQ(AddAll(*writer, TenDays()), "");
  const std::uint64_t tenDays = TenDays().size();
  auto reader = OpenStore(path, OpenMode::ReadOnly);
  reader->KeepSumsInMemory(true);
  writer->KeepSumsInMemory(true);
  // The new pass's hour, at seconds per pixel: read from the records themselves.
  const TimeRange passHour{kJan2024 + 11 * 86'400'000, kJan2024 + 11 * 86'400'000 + 3'600'000};
  ASSERT_EQ(Sum(SpanCounts(*reader)), tenDays);
  ASSERT_EQ(Sum(SpanCounts(*writer)), tenDays);
  ASSERT_EQ(Sum(SpanCounts(*reader, 400, passHour)), 0u);
  ASSERT_EQ(Sum(SpanCounts(*writer, 400, passHour)), 0u);

  // A day later, another pass: the reader sees another connection's commit, the writer its own.
  std::vector<Reception> more;
  for (int i = 0; i < 100; ++i) more.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + 11 * 86'400'000 + i * 5'000, "B", "log", i));
  ASSERT_EQ(AddAll(*writer, more), "");
  EXPECT_EQ(Sum(SpanCounts(*reader)), tenDays + 100);
  EXPECT_EQ(Sum(SpanCounts(*writer)), tenDays + 100);
  EXPECT_EQ(Sum(SpanCounts(*reader, 400, passHour)), 100u);
  EXPECT_EQ(Sum(SpanCounts(*writer, 400, passHour)), 100u);

  // A batch read while open, then rolled back: what it added is gone from the spans too.
  const std::vector<std::uint64_t> before = SpanCounts(*writer);
  {
    std::string error;
    ArchiveStore::Batch batch = writer->Begin(error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(7), kJan2024 + 12 * 86'400'000, "C", "log", 1)), "");
    EXPECT_EQ(Sum(SpanCounts(*writer)), tenDays + 101);
  }
  EXPECT_EQ(SpanCounts(*writer), before);
  EXPECT_EQ(SpanCounts(*reader), before);
}

// ---- Files that are no archive, and archives that cannot be written ---------

std::string Bytes(const std::string& path) { return fixtures::ReadFile(path); }

void MakeSqlite(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Archives written before the fix of a statement left mid-run can hold
// minute sums that lost records (and the hours and days above them): the
// first open for writing counts every sum again from the records, once.
TEST(Archive, SumsOfAnOlderArchiveAreCountedAgainOnce) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  ASSERT_EQ(AddAll(*OpenStore(path), TenDays()), "");
  // As such an archive is: a minute's sums wrong, another's missing, the hours and days above them wrong with them.
  MakeSqlite(path, "UPDATE bucket_minute SET stats = (SELECT stats FROM bucket_minute ORDER BY start LIMIT 1 OFFSET 5) "
                   "WHERE start = (SELECT start FROM bucket_minute ORDER BY start LIMIT 1 OFFSET 1);"
                   "DELETE FROM bucket_minute WHERE start = (SELECT start FROM bucket_minute ORDER BY start LIMIT 1 OFFSET 2);"
                   "DELETE FROM bucket_day WHERE start = (SELECT start FROM bucket_day ORDER BY start LIMIT 1 OFFSET 3);"
                   "DELETE FROM state;");
  const std::uint64_t all = TenDays().size();
  {
    auto reader = OpenStore(path, OpenMode::ReadOnly);  // reads as it is; changes nothing
    EXPECT_NE(Sum(SpanCounts(*reader, 5)), all);
  }
  auto store = OpenStore(path);
  ExpectMinuteSumsMatch(*store, kJan2024, kJan2024 + 10 * 86'400'000);
  EXPECT_EQ(Sum(SpanCounts(*store, 5)), all);  // days
  EXPECT_EQ(Sum(SpanCounts(*store, 200)), all);  // hours
  std::uint64_t count = 0;
  ASSERT_EQ(store->CountRecords({}, count), "");
  EXPECT_EQ(count, all);
  // Marked done: later opens go straight on.
  EXPECT_EQ(store->State("archive sums counted"), "1");
}

struct BadFileCase {
  const char* name;
  std::function<void(const std::string&)> make;
  const char* message;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFile, IsRefusedWithAMessageAndLeftAsItWas) {
  const BadFileCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  c.make(path);
  const std::string before = Bytes(path);
  for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
    const OpenedArchive opened = ArchiveStore::Open(path, mode);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_NE(opened.error.find(c.message), std::string::npos) << opened.error;
    EXPECT_TRUE(opened.error.starts_with(path + ": ")) << opened.error;
  }
  EXPECT_EQ(Bytes(path), before);
  EXPECT_FALSE(folder.Has("a.sqlite-wal"));
}

INSTANTIATE_TEST_SUITE_P(
    Archive, BadFile,
    testing::Values(
        BadFileCase{"Text", [](const std::string& p) { fixtures::WriteFile(p, std::string(5000, 'x')); },
                    "damaged or no SQLite file"},
        BadFileCase{"DamagedHeader",
                    [](const std::string& p) {
                      MakeSqlite(p, "CREATE TABLE t(x)");
                      std::string bytes = fixtures::ReadFile(p);
                      for (std::size_t i = 16; i < 100; ++i) bytes[i] = '\xFF';
                      fixtures::WriteFile(p, bytes);
                    },
                    "damaged or no SQLite file"},
        BadFileCase{"AnotherProgramsDatabase", [](const std::string& p) { MakeSqlite(p, "CREATE TABLE notes(x)"); },
                    "another program"},
        BadFileCase{"NewerSchema",
                    [](const std::string& p) {
                      MakeSqlite(p, "PRAGMA application_id = 1514886740; PRAGMA user_version = 99; CREATE TABLE t(x)");
                    },
                    "newer version"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, AReadOnlyOpenNeverWrites) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  OpenStore(path).reset();
  auto store = OpenStore(path, OpenMode::ReadOnly);
  std::string error;
  store->Begin(error);
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
}

TEST(Archive, AFileThatCannotBeWrittenIsReadOnly) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  ASSERT_EQ(AddAll(*OpenStore(path), {ReceptionOf(PayloadNumber(1), kJan2024, "A")}), "");
  ::chmod(path.c_str(), 0444);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "the test runs as a user who may write any file";
  auto store = OpenStore(path);
  std::string error;
  store->Begin(error);
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_EQ(AllRecords(*store).size(), 1u);
}

TEST(Archive, ASecondWriterWaitsThenGetsAClearMessage) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  auto first = OpenStore(path);
  auto second = OpenStore(path);
  std::string error;
  ArchiveStore::Batch writing = first->Begin(error);
  ASSERT_EQ(writing.Add(ReceptionOf(PayloadNumber(1), kJan2024, "A")), "");

  ArchiveStore::Batch waiting = second->Begin(error);
  EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
  EXPECT_NE(waiting.Add(ReceptionOf(PayloadNumber(2), kJan2024, "B")), "");

  ASSERT_EQ(writing.Commit(), "");
  ArchiveStore::Batch later = second->Begin(error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(later.Add(ReceptionOf(PayloadNumber(2), kJan2024, "B")), "");
  ASSERT_EQ(later.Commit(), "");
  EXPECT_EQ(AllRecords(*first).size(), 2u);
}

TEST(Archive, AWriterKeepsRecordsWhileTheArchiveIsBusy) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  auto busy = OpenStore(path);
  auto store = OpenStore(path);
  ArchiveWriter writer(*store, "A", "live localhost:8001");
  std::string error;
  {
    ArchiveStore::Batch holding = busy->Begin(error);
    ASSERT_EQ(error, "");
    EXPECT_NE(writer.Record(1, PayloadNumber(1), "[RX] 2024-01-01 00:00:01.000 UTC"), "");
  }
  EXPECT_EQ(writer.Record(2, PayloadNumber(2), "[RX] 2024-01-01 00:00:05.000 UTC"), "");
  EXPECT_EQ(writer.Commit(), "");
  EXPECT_EQ(writer.Counts().newRecords, 2u);
  EXPECT_EQ(AllRecords(*store).size(), 2u);
}

TEST(Archive, MakesItsFolder) {
  TempFolder folder;
  const std::string path = folder.File("deeper/still/a.sqlite");
  EXPECT_NE(OpenStore(path), nullptr);
  EXPECT_TRUE(folder.Has("deeper"));
}

TEST(Archive, DefaultPathFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(DefaultArchivePath(), "/data/zevorin-kvt/archive.sqlite");
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/home/u", 1);
  EXPECT_EQ(DefaultArchivePath(), std::string(::getenv("HOME")) + "/.local/share/zevorin-kvt/archive.sqlite");
  if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kvt
