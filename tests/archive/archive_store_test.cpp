/*
 * Tests ArchiveStore directly, without the programs around it. Each test opens a store on a file
 * in a temporary folder and writes through ArchiveStore::Batch: Begin, Add and Commit form one
 * transaction, and a batch destroyed without Commit is rolled back. The test then reads the result
 * back through ForEachRecord, ForEachSpan, CountRecords and Stats. The cases cover when copies of
 * one frame merge into one record, and how the per-minute BucketStats sums stay equal to the
 * records under them, whether kept in memory or read from the file. They also cover the upgrade of
 * a user_version 1 file, and how unreadable, read-only, locked or unwritable archives are refused
 * or still read.
 */
#include "archive/archive_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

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

// Returns the opened store after reporting any open error as a test failure; the pointer is empty
// when opening failed.
std::unique_ptr<ArchiveStore> OpenStore(const std::string& path, OpenMode mode = OpenMode::ReadWrite) {
  OpenedArchive opened = ArchiveStore::Open(path, mode);
  EXPECT_EQ(opened.error, "");
  return std::move(opened.store);
}

// Adds all receptions in one batch and commits it. A failed Begin leaves its message in error, so
// the loop adds nothing. After the first failing Add the rest are skipped and Commit is never
// called, so nothing of the batch stays once it is destroyed. Returns the first error, or Commit's
// result.
std::string AddAll(ArchiveStore& store, const std::vector<Reception>& receptions) {
  std::string error;
  ArchiveStore::Batch batch = store.Begin(error);
  for (const Reception& reception : receptions) {
    if (error.empty()) error = batch.Add(reception);
  }
  return error.empty() ? batch.Commit() : error;
}

// Collects every record the store reports; the callback returns true to go on. withoutTime adds
// the records off the timeline, which the tests' indices expect after the timed ones.
std::vector<ArchivedRecord> AllRecords(ArchiveStore& store, TimeRange range = {}, bool withoutTime = true) {
  std::vector<ArchivedRecord> records;
  EXPECT_EQ(store.ForEachRecord(range, withoutTime, [&](const ArchivedRecord& r) {
    records.push_back(r);
    return true;
  }), "");
  return records;
}

// Asks for the one span covering [minuteMs, minuteMs + 60 s) and merges whatever comes back, so a
// minute without records gives an empty BucketStats.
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
  // Rebuilds the minute sums from the records themselves, to compare with what the store keeps.
  std::map<std::int64_t, BucketStats> expected;
  for (const ArchivedRecord& r : AllRecords(store, {fromMs, toMs}, false)) {
    // Rounds the time down to its minute, negative times included, because C++'s % keeps the sign.
    // For −700 ms: −700 % 60,000 is −700, plus 60,000 gives 59,300, % 60,000 again gives 59,300,
    // so the minute starts at −60,000.
    expected[*r.timeMs - (*r.timeMs % 60'000 + 60'000) % 60'000].Add(*r.timeMs, r.payload);
  }
  // Every minute of the range is compared, empty ones too: operator[] yields an empty BucketStats
  // where no record fell, and the store must then report nothing there.
  for (std::int64_t minute = fromMs; minute < toMs; minute += 60'000) {
    EXPECT_EQ(MinuteStats(store, minute), expected[minute]) << "minute at " << minute;
  }
}

// ---- Identity ---------------------------------------------------------------

struct SameFrameCase {
  const char* name;
  std::int64_t firstMs;   // station A's time, added first
  std::int64_t secondMs;  // station B's time
  // How many records the two copies must give: 1 when merged, 2 when not.
  std::size_t records;
  std::int64_t recordMs;  // the first record's time
};

// Lets gtest print a case by its name.
void PrintTo(const SameFrameCase& c, std::ostream* os) { *os << c.name; }

class SameFrame : public testing::TestWithParam<SameFrameCase> {};

// The same payload from two stations and two sources, added in two separate batches.
TEST_P(SameFrame, IsOneRecordWithinTwoSecondsAtTheEarliestTime) {
  const SameFrameCase& c = GetParam();
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  const Payload payload = PayloadNumber(5);
  ASSERT_EQ(AddAll(*store, {ReceptionOf(payload, kJan2024 + c.firstMs, "A", "log a")}), "");
  ASSERT_EQ(AddAll(*store, {ReceptionOf(payload, kJan2024 + c.secondMs, "B", "log b")}), "");

  const auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), c.records);
  EXPECT_EQ(records[0].timeMs, kJan2024 + c.recordMs);
  // Only a merged record lists both stations, in the order they were added, even when the second
  // station's copy is the earlier one.
  if (c.records == 1) {
    EXPECT_EQ(records[0].stations, (std::vector<std::string>{"A", "B"}));
  }
  // The stored minute sums follow the record wherever it went.
  ExpectMinuteSumsMatch(*store, kJan2024 - 60'000, kJan2024 + 120'000);
}

// Copies up to 2000 ms apart, inclusive, merge; 2001 ms apart they stay two records. In the last
// case B's copy at −700 ms moves the record back into the minute before kJan2024, which is why the
// sums are checked from a minute earlier.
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
  // Two logs of 40 frames 15 s apart, the second 7 s after the first with other payloads (100 +
  // i), so no frame merges; the stations alternate, so each station appears in both logs.
  for (int i = 0; i < 40; ++i) {
    first.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + i * 15'000, i % 2 ? "A" : "B", "log a", i));
    second.push_back(ReceptionOf(PayloadNumber(100 + i), kJan2024 + i * 15'000 + 7'000, i % 2 ? "B" : "A", "log b", i));
  }
  // The first log goes in through a store that is destroyed at once, the second through a fresh
  // one, so the second run adds to minute sums already stored in the file.
  ASSERT_EQ(AddAll(*OpenStore(path), first), "");
  auto store = OpenStore(path);
  ASSERT_EQ(AddAll(*store, second), "");

  const auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), 80u);
  // The second record is the second log's first frame, at +7 s, and i = 0 names station A there.
  EXPECT_EQ(records[1].stations, (std::vector<std::string>{"A"}));
  // 40 frames 15 s apart span 10 minutes; 11 minutes are checked to reach past the last frame.
  ExpectMinuteSumsMatch(*store, kJan2024, kJan2024 + 11 * 60'000);
  std::uint64_t count = 0;
  ASSERT_EQ(store->CountRecords({}, count), "");
  // CountRecords with an empty range counts all 80 records.
  EXPECT_EQ(count, 80u);
}

// A TNC log stamped once: thousands of frames under one timestamp, 48 of
// them the very same bytes. Each frame is a record of its own at that very
// millisecond, in the order they came; another station's log of the same
// frames adds itself to each of them, one for one.
TEST(Archive, FramesOfOneSourceKeepTheirTimeAndAreNeverMerged) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  constexpr int kFrames = 5000;
  const std::int64_t stamp = kJan2024 + 4'902;
  // One log of 5000 frames at one single millisecond, at offsets 100, 140, 180 and so on. Frames 0
  // to 47 carry payload 7 and the rest their own number; shiftMs moves the whole log.
  auto logOf = [&](const std::string& station, const std::string& source, std::int64_t shiftMs) {
    std::vector<Reception> log;
    for (int i = 0; i < kFrames; ++i) {
      log.push_back(ReceptionOf(PayloadNumber(i < 48 ? 7 : i), stamp + shiftMs, station, source, 100 + i * 40));
    }
    return log;
  };
  std::string error;
  {
    ArchiveStore::Batch batch = store->Begin(error);
    for (const Reception& r : logOf("A", "log a", 0)) ASSERT_EQ(batch.Add(r), "");
    ASSERT_EQ(batch.Commit(), "");
    // All of the first log's frames are new records and none is merged, though 48 of them share
    // their bytes.
    EXPECT_EQ(batch.Counts().newRecords, std::uint64_t{kFrames});
    EXPECT_EQ(batch.Counts().newReceptions, 0u);
  }
  auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), std::size_t{kFrames});
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].timeMs, stamp) << i;
    // numberInMs is the frame's place within its millisecond, which here is its place in the log.
    EXPECT_EQ(records[i].numberInMs, i);
    EXPECT_EQ(records[i].payload, PayloadNumber(i < 48 ? 7 : static_cast<int>(i))) << i;
    EXPECT_EQ(records[i].stations, (std::vector<std::string>{"A"})) << i;
  }
  ExpectMinuteSumsMatch(*store, kJan2024, kJan2024 + 60'000);
  // A reader goes on inside the millisecond where it stopped.
  const auto rest = AllRecords(*store, TimeRange{stamp, std::nullopt, kFrames - 10}, false);
  ASSERT_EQ(rest.size(), 10u);
  EXPECT_EQ(rest.front().numberInMs, static_cast<std::uint32_t>(kFrames - 10));

  {
    ArchiveStore::Batch again = store->Begin(error);
    // The same log from the same source again: every frame is known.
    for (const Reception& r : logOf("A", "log a", 0)) ASSERT_EQ(again.Add(r), "");
    ASSERT_EQ(again.Commit(), "");
    EXPECT_EQ(again.Counts().known, std::uint64_t{kFrames});
  }
  {
    ArchiveStore::Batch other = store->Begin(error);
    // Station B's log, 300 ms later: each of its 5000 frames joins one of A's records, the 48
    // equal ones included, one for one.
    for (const Reception& r : logOf("B", "log b", 300)) ASSERT_EQ(other.Add(r), "");
    ASSERT_EQ(other.Commit(), "");
    EXPECT_EQ(other.Counts().newReceptions, std::uint64_t{kFrames});
  }
  records = AllRecords(*store);
  ASSERT_EQ(records.size(), std::size_t{kFrames});
  for (const ArchivedRecord& r : records) ASSERT_EQ(r.stations, (std::vector<std::string>{"A", "B"}));
  ArchiveStats stats;
  ASSERT_EQ(store->Stats(stats), "");
  // 5000 records, each heard by both stations: 10,000 receptions.
  EXPECT_EQ(stats.receptions, 2u * kFrames);
}

// What one station heard, archived twice from two sources (a live reception
// and the log it recorded; two overlapping exports of one observer): each
// frame is one reception of that station. What only the second source
// holds, a fourth copy of a frame sent thrice a second included, is new.
TEST(Archive, OneStationsCopiesFromTwoSourcesAreOneReception) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  // One pass as heard by station A through a given source. Frames 0 to 3 are one payload at 0,
  // 500, 1000 and 1500 ms; the rest come at i × 5 s.
  auto pass = [](const std::string& source, int frames) {
    std::vector<Reception> receptions;
    for (int i = 0; i < frames; ++i) {
      const bool repeated = i < 4;  // the same frame four times, 500 ms apart
      receptions.push_back(ReceptionOf(PayloadNumber(repeated ? 1 : i), kJan2024 + (repeated ? i * 500 : i * 5'000),
                                       "A", source, i));
    }
    return receptions;
  };
  // The first source holds three of the repeated copies, the second holds 20 frames including the
  // fourth copy, and the third holds 30.
  ASSERT_EQ(AddAll(*store, pass("live localhost:8001", 3)), "");
  ASSERT_EQ(AddAll(*store, pass("live localhost:8001 again", 20)), "");
  std::string error;
  ArchiveStore::Batch batch = store->Begin(error);
  for (const Reception& r : pass("log pass.kss", 30)) ASSERT_EQ(batch.Add(r), "");
  ASSERT_EQ(batch.Commit(), "");
  // Of the third source's 30 frames, the 20 the earlier sources held are known and the last 10 are
  // new. None is a new reception, as every copy comes from station A.
  EXPECT_EQ(batch.Counts().newRecords, 10u);
  EXPECT_EQ(batch.Counts().newReceptions, 0u);
  EXPECT_EQ(batch.Counts().known, 20u);

  const auto records = AllRecords(*store);
  ASSERT_EQ(records.size(), 30u);
  for (const ArchivedRecord& r : records) EXPECT_EQ(r.stations, (std::vector<std::string>{"A"}));
  ArchiveStats stats;
  ASSERT_EQ(store->Stats(stats), "");
  EXPECT_EQ(stats.records, 30u);
  // Each record has exactly one reception, station A's, however many sources carried it.
  EXPECT_EQ(stats.receptions, 30u);
}

// A frame of a source is that source's whoever is named as its station: the
// same log added again under another name (the comment changed) adds nothing.
TEST(Archive, ASourcesFrameIsKnownWhateverTheStation) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::vector<Reception> log;
  for (int i = 0; i < 10; ++i) log.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + i * 5'000, "A", "log x", i));
  // A frame without time belongs to the same log and must be recognized too.
  log.push_back(ReceptionOf(PayloadNumber(99), std::nullopt, "A", "log x", 10));
  ASSERT_EQ(AddAll(*store, log), "");
  // The same log and source, now under another station name.
  for (Reception& r : log) r.station = "B";
  std::string error;
  ArchiveStore::Batch again = store->Begin(error);
  for (const Reception& r : log) ASSERT_EQ(again.Add(r), "");
  ASSERT_EQ(again.Commit(), "");
  // Everything is known, the untimed frame included, and no record gains station B.
  EXPECT_EQ(again.Counts().known, log.size());
  for (const ArchivedRecord& r : AllRecords(*store)) EXPECT_EQ(r.stations, (std::vector<std::string>{"A"}));
}

// Reception times outside the years 2000 to 2099 are no times, as for every
// other input: such a frame is kept, off the timeline.
TEST(Archive, TimesOutsideTheYears2000To2099AreNoTimes) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  // y2100 is the first millisecond of the year 2100 and y9999 the last of 9999, both in ms since
  // 1970.
  const std::int64_t y2100 = 4'102'444'800'000;
  const std::int64_t y9999 = 253'402'300'799'999;
  // Times 0, one ms before 2000, the first ms of 2000, the last ms of 2099, the first ms of 2100
  // and the last ms of 9999; the four outside the years become records without time.
  ASSERT_EQ(AddAll(*store, {ReceptionOf(PayloadNumber(1), 0, "A", "log x", 1),
                            ReceptionOf(PayloadNumber(2), 946'684'799'999, "A", "log x", 2),
                            ReceptionOf(PayloadNumber(3), 946'684'800'000, "A", "log x", 3),
                            ReceptionOf(PayloadNumber(4), y2100 - 1, "A", "log x", 4),
                            ReceptionOf(PayloadNumber(5), y2100, "A", "log x", 5),
                            ReceptionOf(PayloadNumber(6), y9999, "A", "log x", 6)}),
            "");
  ArchiveStats stats;
  ASSERT_EQ(store->Stats(stats), "");
  EXPECT_EQ(stats.records, 6u);
  EXPECT_EQ(stats.recordsWithoutTime, 4u);
  // The timeline runs from the first ms of 2000 to the last ms of 2099.
  EXPECT_EQ(stats.firstMs, 946'684'800'000);
  EXPECT_EQ(stats.lastMs, y2100 - 1);
  // The minute just before 2100 holds the last in-range record and nothing of the out-of-range
  // ones.
  ExpectMinuteSumsMatch(*store, y2100 - 60'000, y2100);
}

TEST(Archive, AddingTheSameReceptionsAgainChangesNothing) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::vector<Reception> receptions;
  for (int i = 0; i < 50; ++i) receptions.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + i * 4000, "A", "log x", i));
  // One untimed reception, so that the repeat covers frames off the timeline too.
  receptions.push_back(ReceptionOf(PayloadNumber(99), std::nullopt, "A", "log x", 50));
  ASSERT_EQ(AddAll(*store, receptions), "");
  ArchiveStats before;
  ASSERT_EQ(store->Stats(before), "");
  const auto recordsBefore = AllRecords(*store);

  std::string error;
  ArchiveStore::Batch again = store->Begin(error);
  for (const Reception& reception : receptions) ASSERT_EQ(again.Add(reception), "");
  ASSERT_EQ(again.Commit(), "");
  // Every reception, the untimed one included, counts as known, and records and receptions stay as
  // they were.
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
  // Without the untimed records only the timed one is read; with them, the untimed one comes
  // second.
  EXPECT_EQ(AllRecords(*store, {}, false).size(), 1u);
  const auto all = AllRecords(*store, {}, true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[1].timeMs.has_value());
  EXPECT_EQ(all[1].payload, PayloadNumber(2));
  ArchiveStats stats;
  ASSERT_EQ(store->Stats(stats), "");
  EXPECT_EQ(stats.records, 2u);
  EXPECT_EQ(stats.recordsWithoutTime, 1u);
  // The untimed record counts among the records but does not set firstMs.
  EXPECT_EQ(stats.firstMs, kJan2024);
}

TEST(Archive, OtherFramesAreNotKept) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::string error;
  ArchiveStore::Batch batch = store->Begin(error);
  Reception other = ReceptionOf(PayloadNumber(1), kJan2024, "A");
  // With its last byte dropped the frame is no telemetry frame. Add reports no error, but nothing
  // is kept.
  other.ax25.pop_back();
  // Preset to another outcome so that the test sees Add overwrite it.
  AddOutcome outcome = AddOutcome::NewRecord;
  ASSERT_EQ(batch.Add(other, &outcome), "");
  EXPECT_EQ(outcome, AddOutcome::NotTelemetry);
  ASSERT_EQ(batch.Commit(), "");
  EXPECT_TRUE(AllRecords(*store).empty());
}

// A reception's record is given to the archive by its payload (the window's
// and the decoder's live sinks): the same record as its frame with the usual header.
TEST(Archive, ARecordGivenByItsPayloadIsItsFrameWithTheUsualHeader) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  std::string error;
  ArchiveStore::Batch batch = store->Begin(error);
  AddOutcome outcome = AddOutcome::NotTelemetry;
  ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(1), kJan2024, "A", "log x", 0), &outcome), "");
  EXPECT_EQ(outcome, AddOutcome::NewRecord);
  // The overload that takes the payload, here with empty frame bytes: B's copy 500 ms later joins
  // A's record as a new reception.
  ASSERT_EQ(batch.Add(Reception{kJan2024 + 500, {}, "B", "live y", 1}, PayloadNumber(1), &outcome), "");
  EXPECT_EQ(outcome, AddOutcome::NewReception);
  // The same station, source and offset as the first Add, so it is known even though it is given
  // only by its payload.
  ASSERT_EQ(batch.Add(Reception{kJan2024, {}, "A", "log x", 0}, PayloadNumber(1), &outcome), "");
  EXPECT_EQ(outcome, AddOutcome::Known);
  ASSERT_EQ(batch.Commit(), "");
  const std::vector<ArchivedRecord> records = AllRecords(*store);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].payload, PayloadNumber(1));
  EXPECT_EQ(records[0].stations.size(), 2u);
}

TEST(Archive, StateIsKeptWithTheBatchItDescribes) {
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  {
    std::string error;
    ArchiveStore::Batch batch = store->Begin(error);
    // SetState writes inside the batch's transaction.
    ASSERT_EQ(batch.SetState("push http://x", "5"), "");
    // Not committed: gone with the batch.
  }
  // The batch went out of scope without Commit, so its state was rolled back with it.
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
  // Ten days at one pass every 100 minutes is 14,400 / 100 = 144 passes of 150 records, 21,600 in
  // all. Each pass lasts 149 × 4321 = 643,829 ms, and the payloads cycle through 4000 numbers.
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
  // The number of equal spans the range is split into.
  int spans;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class Spans : public testing::TestWithParam<SpanCase> {};

TEST_P(Spans, AreTheSumsOfTheirRecords) {
  const SpanCase& c = GetParam();
  TempFolder folder;
  auto store = OpenStore(folder.File("a.sqlite"));
  ASSERT_EQ(AddAll(*store, TenDays()), "");
  // The range is exactly spans × widthMs long, starting at fromMs.
  const TimeRange range{c.fromMs, c.fromMs + c.widthMs * c.spans};

  std::map<std::int64_t, BucketStats> expected;
  std::map<std::int64_t, std::array<double, kChannelCount>> valueSums;  // calibrated, per span and channel
  for (const ArchivedRecord& r : AllRecords(*store, range, false)) {
    // Only records inside the range are read, so the time is at least fromMs and the index runs
    // from 0 to spans − 1.
    const std::int64_t span = (*r.timeMs - c.fromMs) / c.widthMs;
    expected[span].Add(*r.timeMs, r.payload);
    for (int channel = 0; channel < kChannelCount; ++channel) {
      // Calibrated value sums per span and channel, to check Mean independently of BucketStats.
      valueSums[span][static_cast<std::size_t>(channel)] += ChannelValue(channel, r.payload[PayloadIndexOf(channel)]);
    }
  }
  // A span's mean is its records' mean value, however it is asked for.
  for (const auto& [index, stats] : expected) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
      const double mean = valueSums[index][static_cast<std::size_t>(channel)] / static_cast<double>(stats.count);
      EXPECT_NEAR(stats.Mean(channel), mean, 1e-9) << "span " << index << ", channel " << channel;
      // Mean given the reciprocal of the count as its second argument must agree with plain Mean.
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
    // ForEachSpan reports only spans holding records, since expected has an entry only where a
    // record fell.
    ASSERT_EQ(spans.size(), expected.size()) << "read " << read;
    std::size_t i = 0;
    for (const auto& [index, stats] : expected) EXPECT_EQ(spans[i++], stats) << "read " << read << ", span " << index;
  }

  std::uint64_t count = 0;
  // CountRecords over the range equals the number of records the spans hold.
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
  // At any n, from one span to 2000, the store returns at most n spans, and their counts add up to
  // all 21,600 records.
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
  // Two read-only stores on one file: one reads its sums from the file, the other from memory.
  auto fromFile = OpenStore(path, OpenMode::ReadOnly);
  auto fromMemory = OpenStore(path, OpenMode::ReadOnly);
  fromMemory->KeepSumsInMemory(true);
  // ForEachSpan at 300 spans, as for a window 300 pixels wide.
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
  // 2 h, 6 h, 20 days and 400 days over 300 pixels are 24 s, 72 s, 96 min and 32 h per pixel.
  for (const std::int64_t length : {2 * kHour /* seconds: the records */, 6 * kHour /* minutes */,
                                    20 * kDay /* hours */, 400 * kDay /* days */}) {
    // Each pan starts half a length before the data and steps a third of a length until past the
    // ten days, so the ranges cross both ends of the data.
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
  // A second, read-only connection; both stores keep their sums in memory.
  auto reader = OpenStore(path, OpenMode::ReadOnly);
  reader->KeepSumsInMemory(true);
  writer->KeepSumsInMemory(true);
  // The new pass's hour, at seconds per pixel: read from the records themselves.
  const TimeRange passHour{kJan2024 + 11 * 86'400'000, kJan2024 + 11 * 86'400'000 + 3'600'000};
  // passHour is the hour of the pass added below, on day 11, where 400 spans are 9 s each. Before
  // that pass, both stores see the ten days and nothing in that hour.
  ASSERT_EQ(Sum(SpanCounts(*reader)), tenDays);
  ASSERT_EQ(Sum(SpanCounts(*writer)), tenDays);
  ASSERT_EQ(Sum(SpanCounts(*reader, 400, passHour)), 0u);
  ASSERT_EQ(Sum(SpanCounts(*writer, 400, passHour)), 0u);

  // A day later, another pass: the reader sees another connection's commit, the writer its own.
  std::vector<Reception> more;
  // 100 records 5 s apart, starting on day 11.
  for (int i = 0; i < 100; ++i) more.push_back(ReceptionOf(PayloadNumber(i), kJan2024 + 11 * 86'400'000 + i * 5'000, "B", "log", i));
  ASSERT_EQ(AddAll(*writer, more), "");
  // The reader's memory follows another connection's commit, and the writer's follows its own.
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
    // One record on day 12, inside a batch that stays open.
    ASSERT_EQ(batch.Add(ReceptionOf(PayloadNumber(7), kJan2024 + 12 * 86'400'000, "C", "log", 1)), "");
    // The writer sees its own uncommitted record in its spans.
    EXPECT_EQ(Sum(SpanCounts(*writer)), tenDays + 101);
  }
  // After the batch is destroyed without Commit, both stores report the spans from before it.
  EXPECT_EQ(SpanCounts(*writer), before);
  EXPECT_EQ(SpanCounts(*reader), before);
}

// ---- Files that are no archive, and archives that cannot be written ---------

std::string Bytes(const std::string& path) { return fixtures::ReadFile(path); }

// Runs SQL on a new or existing SQLite file. An ASSERT returns only from this void helper, so
// callers go on after a failure.
void MakeSqlite(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// An archive as the first version of the archive wrote it: 64 keys to a
// millisecond, records dated 1970 and 9999 on its timeline, and minute sums
// that lost records (a statement that version left mid-run), the hours and
// days above them wrong with them.
constexpr const char* kFirstVersionSchema = R"(
    CREATE TABLE station(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
    CREATE TABLE source(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
    CREATE TABLE record(key INTEGER PRIMARY KEY, frame BLOB NOT NULL, station INTEGER NOT NULL,
                        source INTEGER NOT NULL, offset INTEGER NOT NULL);
    CREATE TABLE reception(record INTEGER NOT NULL, station INTEGER NOT NULL, source INTEGER NOT NULL,
                           offset INTEGER NOT NULL, PRIMARY KEY(record, station, source, offset)) WITHOUT ROWID;
    CREATE TABLE untimed(source INTEGER NOT NULL, offset INTEGER NOT NULL, station INTEGER NOT NULL,
                         frame BLOB NOT NULL, PRIMARY KEY(source, offset, station)) WITHOUT ROWID;
    CREATE TABLE bucket_minute(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
    CREATE TABLE bucket_hour(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
    CREATE TABLE bucket_day(start INTEGER PRIMARY KEY, stats BLOB NOT NULL);
    CREATE TABLE state(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
    INSERT INTO station(id, name) VALUES(1, 'A'), (2, 'B');
    INSERT INTO source(id, text) VALUES(1, 'log a');
    PRAGMA application_id = 1514886740;
    PRAGMA user_version = 1;)";

// A user_version 1 file with its faults: keys of time × 64 + slot, records at 1970 and 9999 on the
// timeline, and minute sums one record short.
TEST(Archive, AnArchiveOfTheFirstVersionIsBroughtUpToDateOnce) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  MakeSqlite(path, kFirstVersionSchema);
  struct OldRecord {
    std::int64_t timeMs;
    int slot;
    int payload;
  };
  std::vector<OldRecord> old;
  // 300 records 4321 ms apart, then three at one millisecond two days later with slots 0 to 2,
  // then one at time 0 and one at the last ms of 9999.
  for (int i = 0; i < 300; ++i) old.push_back({kJan2024 + i * 4'321, 0, i});
  for (int slot = 0; slot < 3; ++slot) old.push_back({kJan2024 + 2 * 86'400'000 + 1, slot, 500 + slot});
  old.push_back({0, 0, 600});                    // 1970, heard by B too
  old.push_back({253'402'300'799'999, 0, 601});  // 9999
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO record VALUES(?1, ?2, 1, 1, ?3)", -1, &insert, nullptr), SQLITE_OK);
    BucketStats firstMinute;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const Payload payload = PayloadNumber(old[i].payload);
      // The key packs time and slot: slot 2 at time t is key 64t + 2. Each record's offset is its
      // index.
      sqlite3_bind_int64(insert, 1, old[i].timeMs * 64 + old[i].slot);
      sqlite3_bind_blob(insert, 2, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 3, static_cast<std::int64_t>(i));
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
      // The first minute holds i = 0 to 13, since 13 × 4321 = 56,173 is under 60,000 but 14 × 4321
      // = 60,494 is not.
      if (old[i].timeMs < kJan2024 + 60'000) firstMinute.Add(old[i].timeMs, payload);
    }
    sqlite3_finalize(insert);
    // The first minute's sums stored short of a record; no other sums at all.
    firstMinute.count -= 1;
    const std::vector<std::uint8_t> bytes = EncodeBucket(firstMinute, kJan2024);
    sqlite3_stmt* bucket = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO bucket_minute VALUES(?1, ?2)", -1, &bucket, nullptr), SQLITE_OK);
    sqlite3_bind_int64(bucket, 1, kJan2024);
    sqlite3_bind_blob(bucket, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(bucket), SQLITE_DONE);
    sqlite3_finalize(bucket);
    // Station 2 (B) heard record key 0, the 1970 one, from source 1 at offset 999.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO reception VALUES(0, 2, 1, 999)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  {
    // A read-only open refuses to upgrade and reports that the archive needs an update.
    const OpenedArchive reader = ArchiveStore::Open(path, OpenMode::ReadOnly);  // changes nothing
    EXPECT_NE(reader.error.find("needs an update"), std::string::npos) << reader.error;
  }
  // Opened twice: the first open upgrades, and the second must find the work done and give the
  // same result.
  for (int open = 0; open < 2; ++open) {
    auto store = OpenStore(path);
    const auto records = AllRecords(*store);
    // 303 timed records (300 plus 3) and 3 untimed ones.
    ASSERT_EQ(records.size(), 306u);
    for (std::size_t i = 0; i < 303; ++i) {
      EXPECT_EQ(records[i].timeMs, old[i].timeMs) << i;
      // The old slot becomes numberInMs.
      EXPECT_EQ(records[i].numberInMs, static_cast<std::uint32_t>(old[i].slot)) << i;
      EXPECT_EQ(records[i].payload, PayloadNumber(old[i].payload)) << i;
    }
    // Off the timeline, in the order of their offsets: the 1970 record, 9999's, B's reception of the 1970 record.
    std::vector<std::vector<std::string>> untimedStations;
    for (std::size_t i = 303; i < records.size(); ++i) {
      EXPECT_FALSE(records[i].timeMs.has_value());
      untimedStations.push_back(records[i].stations);
    }
    EXPECT_EQ(untimedStations, (std::vector<std::vector<std::string>>{{"A"}, {"A"}, {"B"}}));
    // The minute sums now match the records, the first minute included.
    ExpectMinuteSumsMatch(*store, kJan2024, kJan2024 + 30 * 60'000);
    // Span totals at both resolutions count exactly the 303 timed records, so the sums above the
    // minutes were rebuilt as well.
    EXPECT_EQ(Sum(SpanCounts(*store, 5)), 303u);    // days
    EXPECT_EQ(Sum(SpanCounts(*store, 200)), 303u);  // hours
    std::uint64_t count = 0;
    ASSERT_EQ(store->CountRecords({}, count), "");
    EXPECT_EQ(count, 303u);
    ArchiveStats stats;
    ASSERT_EQ(store->Stats(stats), "");
    // The 9999 record no longer sets the last time.
    EXPECT_EQ(stats.lastMs, kJan2024 + 2 * 86'400'000 + 1);
  }
}

struct BadFileCase {
  const char* name;
  // make writes the bad file at the given path; message is a part of the error expected.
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
  // Both open modes are refused, each with a message that starts with the path.
  for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
    const OpenedArchive opened = ArchiveStore::Open(path, mode);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_NE(opened.error.find(c.message), std::string::npos) << opened.error;
    EXPECT_TRUE(opened.error.starts_with(path + ": ")) << opened.error;
  }
  // Nothing was written: the bytes are unchanged and no write-ahead log file appeared.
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
                      // SQLite's header is the first 100 bytes, of which the first 16 are its
                      // magic string. Overwriting bytes 16 to 99 leaves a file that starts like
                      // SQLite but has invalid header fields.
                      for (std::size_t i = 16; i < 100; ++i) bytes[i] = '\xFF';
                      fixtures::WriteFile(p, bytes);
                    },
                    "damaged or no SQLite file"},
        BadFileCase{"AnotherProgramsDatabase", [](const std::string& p) { MakeSqlite(p, "CREATE TABLE notes(x)"); },
                    "another program"},
        BadFileCase{"DamagedSchema",
                    [](const std::string& p) {
                      // First a real archive, closed at once.
                      ArchiveStore::Open(p).store.reset();
                      // Switching off the write-ahead log first leaves no -wal file for the final
                      // check; then the record table is dropped.
                      MakeSqlite(p, "PRAGMA journal_mode = DELETE; DROP TABLE record");
                    },
                    "the archive is damaged (no such table: record)"},
        BadFileCase{"NewerSchema",
                    [](const std::string& p) {
                      // The archive's application_id with a user_version of 99, which the store
                      // reports as a newer version.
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
  // Begin on a store opened read-only fails, with "read-only" in error.
  store->Begin(error);
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
}

TEST(Archive, AFileThatCannotBeWrittenIsReadOnly) {
  TempFolder folder;
  const std::string path = folder.File("a.sqlite");
  ASSERT_EQ(AddAll(*OpenStore(path), {ReceptionOf(PayloadNumber(1), kJan2024, "A")}), "");
  ::chmod(path.c_str(), 0444);
  // chmod does not keep such a user from writing, so the test is skipped then.
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "the test runs as a user who may write any file";
  // Opened for writing on an unwritable file, the store still opens; Begin refuses to write, while
  // reading still works.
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

  // Begin waits for the lock held by the first batch and then gives up with a message. The batch
  // it returns cannot be used, so Add fails.
  ArchiveStore::Batch waiting = second->Begin(error);
  EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
  EXPECT_NE(waiting.Add(ReceptionOf(PayloadNumber(2), kJan2024, "B")), "");

  ASSERT_EQ(writing.Commit(), "");
  // Once the first batch has committed, the second store can write.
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
  // ArchiveWriter writes into the store under station "A" and the given source.
  ArchiveWriter writer(*store, "A", "live localhost:8001");
  std::string error;
  {
    ArchiveStore::Batch holding = busy->Begin(error);
    ASSERT_EQ(error, "");
    // While another batch holds the archive, Record reports an error for record 1.
    EXPECT_NE(writer.Record(1, PayloadNumber(1), "[RX] 2024-01-01 00:00:01.000 UTC"), "");
  }
  // Once the holder is gone, record 2 and the commit succeed, and both records end up stored,
  // record 1 included.
  EXPECT_EQ(writer.Record(2, PayloadNumber(2), "[RX] 2024-01-01 00:00:05.000 UTC"), "");
  EXPECT_EQ(writer.Commit(), "");
  EXPECT_EQ(writer.Counts().newRecords, 2u);
  EXPECT_EQ(AllRecords(*store).size(), 2u);
}

// Runs `body` in a child process as a user other than root (who may write
// anything), so that the folder's permissions hold; true when it returned true.
bool InChildAsAnotherUser(const std::function<bool()>& body) {
  // Forks. A child running as root switches to group and user 65534, exiting 2 if it cannot. It
  // then exits 0 when body returns true. _exit skips atexit handlers and stdio flushing in the
  // child.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // True only for a normal exit with status 0; a crash or a signal counts as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On a read-only medium, or in a folder the user cannot write, the archive
// can still be read: SQLite cannot make the files beside it that a reader
// of a write-ahead log shares with writers.
TEST(Archive, AnArchiveInAFolderThatCannotBeWrittenCanBeRead) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0755);
  const std::string shelf = folder.File("shelf");
  const std::string path = shelf + "/a.sqlite";
  // Opening the store creates the shelf folder; the archive is written and closed.
  ASSERT_EQ(AddAll(*OpenStore(path), {ReceptionOf(PayloadNumber(1), kJan2024, "A")}), "");
  // After the close, no write-ahead log file is left beside the archive.
  ASSERT_FALSE(folder.Has("shelf/a.sqlite-wal"));
  ::chmod(path.c_str(), 0444);
  ::chmod(shelf.c_str(), 0555);
  EXPECT_TRUE(InChildAsAnotherUser([&] {
    // In the child, as the other user, only reading is tried; errors go to stderr for the test
    // log.
    OpenedArchive opened = ArchiveStore::Open(path, OpenMode::ReadOnly);
    if (!opened.store) {
      std::fprintf(stderr, "%s\n", opened.error.c_str());
      return false;
    }
    ArchiveStats stats;
    const std::string error = opened.store->Stats(stats);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty() && stats.records == 1;
  }));
  ::chmod(shelf.c_str(), 0755);
}

// Several programs that make the same new archive at once: each opens it.
TEST(Archive, ANewArchiveCanBeMadeBySeveralProgramsAtOnce) {
  // Repeated five times, since a race between the openers need not show on every run.
  for (int trial = 0; trial < 5; ++trial) {
    TempFolder folder;
    const std::string path = folder.File("a.sqlite");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
      const pid_t child = ::fork();
      // Each child blocks reading the pipe. When the parent closes the write end, every read
      // returns at once with end of file.
      if (child == 0) {
        ::close(go[1]);
        char byte;
        (void)!::read(go[0], &byte, 1);
        // Each child opens for writing, which creates the archive if it does not exist yet.
        const OpenedArchive opened = ArchiveStore::Open(path);
        if (!opened.error.empty()) std::fprintf(stderr, "%s\n", opened.error.c_str());
        ::_exit(opened.store ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);  // all start at once
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      // Each of the four children must have opened the archive.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial;
    }
  }
}

TEST(Archive, MakesItsFolder) {
  TempFolder folder;
  const std::string path = folder.File("deeper/still/a.sqlite");
  // Open creates the missing folders along the path.
  EXPECT_NE(OpenStore(path), nullptr);
  EXPECT_TRUE(folder.Has("deeper"));
}

TEST(Archive, DefaultPathFollowsXdgDataHome) {
  // setenv may overwrite the text getenv pointed to, so the value is copied to keep before the
  // variable changes.
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/data", 1);
  // With XDG_DATA_HOME set, the archive lies in a zevorin-kvt folder inside it.
  EXPECT_EQ(DefaultArchivePath(), "/data/zevorin-kvt/archive.sqlite");
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/home/u", 1);
  // An empty XDG_DATA_HOME counts as unset, and the archive goes under HOME/.local/share. HOME is
  // set to its own value, or to /home/u when it was unset.
  EXPECT_EQ(DefaultArchivePath(), std::string(::getenv("HOME")) + "/.local/share/zevorin-kvt/archive.sqlite");
  // Only XDG_DATA_HOME is restored; HOME keeps the value set above.
  if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kvt
