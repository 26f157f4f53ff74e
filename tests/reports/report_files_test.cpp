// The report files a load writes beside its log.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "load/load_log.h"
#include "base/unique_fd.h"
#include "reports/report_text.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"
#include "support/report_blocks.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// Timestamp texts; in the report, each one is followed by a blank line.
const std::string kStamp1 = "[RX] 2008-03-29 14:22:31 UTC 145.825 MHz";
const std::string kStamp2 = "[RX] 2008-03-29 14:22:35 UTC 145.825 MHz";

// Two timestamps and two telemetry frames, with a data frame between them that adds no block or
// table line. The tests expect recordCount 2 for this log and 4 for two copies of it.
Bytes SampleLog() {
  return fixtures::TimestampFrame(kStamp1) + fixtures::TelemetryFrame(513, 0x81, 0x42, {2, 100, 160, 7, 100, 200, 9}) +
         fixtures::Framed(fixtures::DataFrameContents("APRS", "QX7ZZ", fixtures::BytesOf(">on the air"))) +
         fixtures::TimestampFrame(kStamp2) + fixtures::TelemetryFrame(514, 0x00, 0xFF, {0, 0, 255, 255, 0, 0, 255});
}

const std::string& kBlock1 = fixtures::kSampleFrameBlock;
const std::string kBlock2 =
    "EDAC               :  514\r\n"
    "Status (LowByte)   :  00000000\r\n"
    "Status (HighByte)  :  11111111\r\n"
    "\r\n"
    "+10V Battery Bus   :  8.12 V\r\n"
    "Battery Out Current:  37.80 mA\r\n"
    "Base Temp          :  -63.10 \xC2\xB0" "C\r\n"
    "TX Power           :  255.00 -\r\n"
    "+5V RX Bus         :  0.00 V\r\n"
    "+8.5V RX Bus       :  0.00 V\r\n"
    "+10V RX Bus        :  14.03 V\r\n"
    "\r\n"
    "---------------------------------------------------------\r\n";
// Written at the top of every .tlm, even when no telemetry follows.
const std::string kHeader =
    "ZEVORIN KVT Telemetry Decoder Ver.2.1\r\n"
    "===========================================================================\r\n"
    "\r\n";
// The column names keep the padding of the block labels.
const std::string kCsvHeader =
    "Timestamp,Call,+10V Battery Bus   ,Battery Out Current,Base Temp          ,TX Power           ,"
    "+5V RX Bus         ,+8.5V RX Bus       ,+10V RX Bus        \r\n";
const std::string kCsvLine1 = "2008-03-29 14:22:31 UTC,QX7ZZ,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n";
const std::string kCsvLine2 = "2008-03-29 14:22:35 UTC,QX7ZZ,8.12,37.80,-63.10,255,0.00,0.00,14.03\r\n";

// Each test gets a fresh folder, framer and recording host. Load writes the log under the given
// name and loads it. Tlm and Csv always read pass1's reports, whatever name the log was given.
class ReportFiles : public testing::Test {
 protected:
  LoadSummary Load(const Bytes& log, const std::string& name = "pass1.kss") {
    logPath = dir.File(name);
    fixtures::WriteFile(logPath, log);
    return LoadLog(framer, logPath, host);
  }
  std::string Tlm() const { return fixtures::ReadFile(dir.File("pass1.tlm")); }
  std::string Csv() const { return fixtures::ReadFile(dir.File("pass1.csv")); }

  fixtures::TempFolder dir;
  LogFramer framer;
  fixtures::RecordingHost host;
  std::string logPath;
};

TEST_F(ReportFiles, ByteForByte) {
  // The host's comment fills the Call column of the table.
  host.comment = "QX7ZZ";
  const LoadSummary summary = Load(SampleLog());
  EXPECT_TRUE(summary.reportsWritten);
  EXPECT_EQ(Tlm(), kHeader + kStamp1 + "\r\n\r\n" + kBlock1 + kStamp2 + "\r\n\r\n" + kBlock2);
  EXPECT_EQ(Csv(), kCsvHeader + kCsvLine1 + kCsvLine2);
}

// The six sizes seen at the yields show that the table grows by whole lines only. It holds just
// the header until the first telemetry frame, and then one more line for each telemetry frame.
TEST_F(ReportFiles, AreCompleteOnDiskAtEveryYield) {
  std::vector<std::size_t> csvSizes;
  host.onYield = [&](int) {
    csvSizes.push_back(fixtures::ReadFile(dir.File("pass1.csv")).size());
    return LoadControl::Continue;
  };
  host.comment = "QX7ZZ";
  Load(SampleLog());
  EXPECT_EQ(csvSizes, (std::vector<std::size_t>{kCsvHeader.size(), kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size() + kCsvLine2.size(),
                                                 kCsvHeader.size() + kCsvLine1.size() + kCsvLine2.size()}));
}

TEST_F(ReportFiles, NoTelemetryLeavesHeadersAndTimestamps) {
  Load(fixtures::TimestampFrame("first") + fixtures::TimestampFrame("second"));
  EXPECT_EQ(Tlm(), kHeader + "first\r\n\r\nsecond\r\n\r\n");
  EXPECT_EQ(Csv(), kCsvHeader);
}

// With the switch off, an earlier .tlm stays as it was, no .csv is created, and the frames are
// still counted.
TEST_F(ReportFiles, SwitchOffTouchesNoFile) {
  fixtures::WriteFile(dir.File("pass1.tlm"), fixtures::BytesOf("earlier report"));
  host.reportSwitch = false;
  const LoadSummary summary = Load(SampleLog());
  EXPECT_FALSE(summary.reportsWritten);
  EXPECT_EQ(Tlm(), "earlier report");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
  EXPECT_EQ(summary.recordCount, 2);
}

TEST_F(ReportFiles, SwitchIsReadBeforeEveryBlockAndLine) {
  // Reads: start, timestamp, block 1, line 1, timestamp, block 2, line 2.
  int reads = 0;
  host.onSwitchRead = [&] { host.reportSwitch = (++reads != 4 && reads != 6); };
  host.comment = "QX7ZZ";
  Load(SampleLog());
  EXPECT_EQ(Tlm(), kHeader + kStamp1 + "\r\n\r\n" + kBlock1 + kStamp2 + "\r\n\r\n");
  EXPECT_EQ(Csv(), kCsvHeader + kCsvLine2);
}

// The switch is off when the load starts, so no file is opened. Turning it on at a yield then
// writes nothing.
TEST_F(ReportFiles, SwitchedOnDuringALoadWithoutFilesWritesNothing) {
  host.reportSwitch = false;
  host.onYield = [&](int) {
    host.reportSwitch = true;
    return LoadControl::Continue;
  };
  Load(SampleLog());
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.tlm")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

TEST_F(ReportFiles, CommentIsReadAsEachLineIsWritten) {
  host.comment = "QX7ZZ";
  host.onYield = [&](int frame) {
    // The first line keeps QX7ZZ and the second gets AB1CD, so the comment is read per line, not
    // once per load.
    if (frame == 2) host.comment = "AB1CD";  // after the first telemetry frame
    return LoadControl::Continue;
  };
  Load(SampleLog());
  EXPECT_EQ(Csv(), kCsvHeader + kCsvLine1 + "2008-03-29 14:22:35 UTC,AB1CD,8.12,37.80,-63.10,255,0.00,0.00,14.03\r\n");
}

TEST_F(ReportFiles, LogThatCannotBeOpenedLeavesEarlierReportsAlone) {
  fixtures::WriteFile(dir.File("pass1.tlm"), fixtures::BytesOf("earlier report"));
  // A log that cannot be opened ends the load with LogUnreadable, before any report file is
  // touched.
  const LoadSummary summary = LoadLog(framer, dir.File("pass1.kss"), host);  // no such log
  EXPECT_EQ(summary.result, LoadResult::LogUnreadable);
  EXPECT_EQ(Tlm(), "earlier report");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

// For each report name used as the log's own name, the load is refused once with SameAsLog, and
// the log's bytes stay the same. The log is removed at the end of each round so that the next
// round starts from an empty folder.
TEST_F(ReportFiles, LogNamedLikeItsReportIsNeverEmptied) {
  for (const char* name : {"pass1.tlm", "pass1.csv"}) {
    const Bytes log = SampleLog();
    host.refusals.clear();
    const LoadSummary summary = Load(log, name);
    EXPECT_EQ(summary.reportsRefused, ReportRefusal::SameAsLog) << name;
    EXPECT_FALSE(summary.reportsWritten);
    ASSERT_EQ(host.refusals.size(), 1u);
    EXPECT_EQ(host.refusals[0].second, logPath);
    EXPECT_EQ(fixtures::ReadFile(logPath), std::string(log.begin(), log.end()));
    EXPECT_EQ(summary.recordCount, 2);
    std::filesystem::remove(logPath);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

// Either file that cannot be had leaves both as they were: neither is
// emptied, and a file the load created for itself goes again.
TEST_F(ReportFiles, ReportThatCannotBeOpenedLeavesBothFilesAlone) {
  // Each case turns one report path into a folder, so opening it fails with EISDIR, and sometimes
  // places an earlier file at the other path.
  struct Case {
    const char* name;
    const char* folder;    // made a folder, so no file can be opened there
    const char* existing;  // holds "earlier report" before the load
  };
  const Case cases[] = {{"table fails, report exists", "pass1.csv", "pass1.tlm"},
                        {"table fails, report new", "pass1.csv", nullptr},
                        {"report fails, table exists", "pass1.tlm", "pass1.csv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempFolder folder;
    std::filesystem::create_directory(folder.File(c.folder));
    if (c.existing) folder.Write(c.existing, std::string_view("earlier report"));
    fixtures::RecordingHost failing;
    const std::string log = folder.File("pass1.kss");
    fixtures::WriteFile(log, SampleLog());
    const LoadSummary summary = LoadLog(framer, log, failing);
    EXPECT_FALSE(summary.reportsWritten);
    EXPECT_TRUE(summary.ioFailed);
    ASSERT_EQ(failing.failures.size(), 1u);
    EXPECT_EQ(failing.failures[0].path, folder.File(c.folder));
    EXPECT_EQ(failing.failures[0].errorNumber, EISDIR);
    if (c.existing) {
      EXPECT_EQ(folder.Read(c.existing), "earlier report");
    }
    // Two names without an earlier file shows that a report the load created for itself is gone
    // again.
    EXPECT_EQ(folder.Names().size(), c.existing ? 3u : 2u);  // the log, the folder, the earlier file
    EXPECT_EQ(summary.recordCount, 2);
    // Even after the failure, the load still ends with LoadEnded.
    EXPECT_EQ(failing.events.back(), "LoadEnded");
  }
}

// Reports are never written through a symbolic link: not into the file it
// names, and a dangling one does not create its target.
TEST_F(ReportFiles, ReportThatIsALinkIsRefused) {
  fixtures::TempFolder elsewhere;
  elsewhere.Write("precious.txt", std::string_view("keep me"));
  struct Case {
    const char* name;
    const char* linkName;
    std::string target;
  };
  const Case cases[] = {{"link to a file", "pass1.tlm", elsewhere.File("precious.txt")},
                        {"dangling link", "pass1.csv", elsewhere.File("created.txt")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempFolder folder;
    // The link stands where a report would go. For the dangling case, its target does not exist.
    std::filesystem::create_symlink(c.target, folder.File(c.linkName));
    fixtures::RecordingHost linked;
    const std::string log = folder.File("pass1.kss");
    fixtures::WriteFile(log, SampleLog());
    const LoadSummary summary = LoadLog(framer, log, linked);
    EXPECT_EQ(summary.reportsRefused, ReportRefusal::Link);
    EXPECT_EQ(summary.refusedPath, folder.File(c.linkName));
    ASSERT_EQ(linked.refusals.size(), 1u);
    EXPECT_FALSE(summary.reportsWritten);
    EXPECT_EQ(summary.recordCount, 2);
    // Nothing beyond the log and the link is left in the folder, and the second folder shows that
    // the link's target was neither written nor created.
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"pass1.kss", c.linkName}));
  }
  EXPECT_EQ(elsewhere.Names(), std::set<std::string>{"precious.txt"});
  EXPECT_EQ(elsewhere.Read("precious.txt"), "keep me");
}

// While one load writes the reports, another finds them locked and writes none.
TEST_F(ReportFiles, ReportsLockedByAnotherLoadAreLeftAlone) {
  // The first load creates the reports. An exclusive flock on the .csv, held through another
  // descriptor, then makes the second load refuse with Locked and leaves the .tlm byte for byte as
  // it was.
  Load(SampleLog());
  const std::string before = Tlm();
  const UniqueFd held(::open(dir.File("pass1.csv").c_str(), O_RDONLY));
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);

  fixtures::RecordingHost second;
  const LoadSummary summary = LoadLog(framer, logPath, second);
  EXPECT_EQ(summary.reportsRefused, ReportRefusal::Locked);
  EXPECT_EQ(summary.refusedPath, dir.File("pass1.csv"));
  EXPECT_EQ(Tlm(), before);
  EXPECT_EQ(summary.recordCount, 2);
  // A locked refusal gives exit status 2.
  EXPECT_EQ(ExitStatusOf(summary), 2);
}

// A write that fails (here: the file size limit) stops the reports, is told
// once, and what is on disk ends at a frame boundary.
TEST_F(ReportFiles, WriteFailureDuringALoadIsToldOnce) {
  // Two copies of the sample make four telemetry frames, so a second block would go past the size
  // limit.
  const Bytes log = SampleLog() + SampleLog();
  logPath = dir.File("pass1.kss");
  fixtures::WriteFile(logPath, log);
  // SIGXFSZ is ignored so that going past RLIMIT_FSIZE fails the write with EFBIG instead of
  // ending the test process. The limit and the handler are put back right after the load.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  // Enough for the header and one frame's text, but not for two.
  limit.rlim_cur = kHeader.size() + 600;  // the header and one frame's text, not two
  ::setrlimit(RLIMIT_FSIZE, &limit);
  // Without a yield callback, the load runs straight through.
  host.onYield = nullptr;
  const LoadSummary summary = LoadLog(framer, logPath, host);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(summary.reportsWritten);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].errorNumber, EFBIG);
  EXPECT_EQ(summary.recordCount, 4);
  // The .tlm ends after the second timestamp and its blank line, with no partial block after it.
  EXPECT_EQ(Tlm(), kHeader + kStamp1 + "\r\n\r\n" + kBlock1 + kStamp2 + "\r\n\r\n");
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// Staged reports (a live log's re-read): the report files keep what they
// hold until the load publishes its own, and a load that ends before leaves
// them as they were, nothing of its own beside them; a ".part" a killed load
// left is replaced.
TEST(StagedReports, ReplaceTheReportsOnlyWhenPublished) {
  // Covers all four pairs of publishing or not and reports existing beforehand or not.
  for (const bool publish : {false, true}) {
    for (const bool existed : {false, true}) {
      fixtures::TempFolder folder;
      const ReportPaths paths{folder.File("pass.tlm"), folder.File("pass.csv")};
      if (existed) {
        folder.Write("pass.tlm", std::string_view("old report"));
        folder.Write("pass.csv", std::string_view("old table"));
      }
      // A stale .part from a killed load, which a staged start must replace.
      folder.Write("pass.csv.part", std::string_view("left by a killed load"));
      {
        ReportWriter writer;
        ASSERT_TRUE(writer.Start(paths, ReportStaging::UntilPublished).Opened());
        // The callback writes 8 bytes and returns the end pointer.
        writer.WriteCsv(8, [](char* out) { return std::copy_n("new line", 8, out); });
        ASSERT_EQ(writer.Flush(), std::nullopt);
        // After Flush, the visible table still has its old content, or reads as empty, so the new
        // line is only in the staged copy.
        EXPECT_EQ(folder.Read("pass.csv"), existed ? "old table" : "");
        if (publish) {
          ASSERT_EQ(writer.Publish(), std::nullopt);
        }
        // Finish without Publish leaves the staged content unpublished.
        ASSERT_EQ(writer.Finish(), std::nullopt);
      }
      const std::string how = std::string(publish ? "published" : "unpublished") + (existed ? ", over old reports" : "");
      if (publish) {
        // Publishing gives the table its header plus the new line and the report its header alone,
        // and no .part is left.
        EXPECT_EQ(folder.Read("pass.csv"), std::string(CsvHeader()) + "new line") << how;
        EXPECT_EQ(folder.Read("pass.tlm"), std::string(ReportHeader())) << how;
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"pass.csv", "pass.tlm"})) << how;
      } else if (existed) {
        EXPECT_EQ(folder.Read("pass.csv"), "old table") << how;
        EXPECT_EQ(folder.Read("pass.tlm"), "old report") << how;
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"pass.csv", "pass.tlm"})) << how;
      } else {
        // Without publishing or earlier reports, the folder ends up empty, so even the old .part
        // is gone.
        EXPECT_TRUE(folder.Names().empty()) << how;
      }
    }
  }
}

}  // namespace
}  // namespace kvt
