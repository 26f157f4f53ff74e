// The report files a load writes beside its log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "decoder/load_log.h"
#include "reports/report_text.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

const std::string kStamp1 = "[RX] 2008-03-29 14:22:31 UTC 145.825 MHz";
const std::string kStamp2 = "[RX] 2008-03-29 14:22:35 UTC 145.825 MHz";

Bytes SampleLog() {
  return fixtures::TimestampFrame(kStamp1) + fixtures::TelemetryFrame(513, 0x81, 0x42, {2, 100, 160, 7, 100, 200, 9}) +
         fixtures::Framed(fixtures::DataFrameContents("APRS", "QX7ZZ", fixtures::BytesOf(">on the air"))) +
         fixtures::TimestampFrame(kStamp2) + fixtures::TelemetryFrame(514, 0x00, 0xFF, {0, 0, 255, 255, 0, 0, 255});
}

const std::string kBlock1 =
    "EDAC               :  513\r\n"
    "Status (LowByte)   :  10000001\r\n"
    "Status (HighByte)  :  01000010\r\n"
    "\r\n"
    "+10V Battery Bus   :  8.17 V\r\n"
    "Battery Out Current:  387.80 mA\r\n"
    "Base Temp          :  -4.20 \xC2\xB0" "C\r\n"
    "TX Power           :  7.00 -\r\n"
    "+5V RX Bus         :  3.24 V\r\n"
    "+8.5V RX Bus       :  8.99 V\r\n"
    "+10V RX Bus        :  0.50 V\r\n"
    "\r\n"
    "---------------------------------------------------------\r\n";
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
const std::string kHeader =
    "ZEVORIN KVT Telemetry Decoder Ver.2.1\r\n"
    "===========================================================================\r\n"
    "\r\n";
const std::string kCsvHeader =
    "Timestamp,Call,+10V Battery Bus   ,Battery Out Current,Base Temp          ,TX Power           ,"
    "+5V RX Bus         ,+8.5V RX Bus       ,+10V RX Bus        \r\n";
const std::string kCsvLine1 = "2008-03-29 14:22:31 UTC,QX7ZZ,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n";
const std::string kCsvLine2 = "2008-03-29 14:22:35 UTC,QX7ZZ,8.12,37.80,-63.10,255,0.00,0.00,14.03\r\n";

class ReportFiles : public testing::Test {
 protected:
  LoadSummary Load(const Bytes& log, const std::string& name = "pass1.kss") {
    logPath = dir.File(name);
    fixtures::WriteFile(logPath, log);
    return LoadLog(state, logPath, host);
  }
  std::string Tlm() const { return fixtures::ReadFile(dir.File("pass1.tlm")); }
  std::string Csv() const { return fixtures::ReadFile(dir.File("pass1.csv")); }

  fixtures::TempDir dir;
  DecodingState state;
  fixtures::RecordingHost host;
  std::string logPath;
};

TEST_F(ReportFiles, ByteForByte) {
  host.comment = "QX7ZZ";
  const LoadSummary summary = Load(SampleLog());
  EXPECT_TRUE(summary.reportsWritten);
  EXPECT_EQ(Tlm(), kHeader + kStamp1 + "\r\n\r\n" + kBlock1 + kStamp2 + "\r\n\r\n" + kBlock2);
  EXPECT_EQ(Csv(), kCsvHeader + kCsvLine1 + kCsvLine2);
}

TEST_F(ReportFiles, AreCompleteOnDiskAtEveryYield) {
  std::vector<std::size_t> csvSizes;
  host.onYield = [&](int) { csvSizes.push_back(fixtures::ReadFile(dir.File("pass1.csv")).size()); };
  host.comment = "QX7ZZ";
  Load(SampleLog());
  EXPECT_EQ(csvSizes, (std::vector<std::size_t>{kCsvHeader.size(), kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size(),
                                                 kCsvHeader.size() + kCsvLine1.size() + kCsvLine2.size()}));
}

TEST_F(ReportFiles, NoTelemetryLeavesHeadersAndTimestamps) {
  Load(fixtures::TimestampFrame("first") + fixtures::TimestampFrame("second"));
  EXPECT_EQ(Tlm(), kHeader + "first\r\n\r\nsecond\r\n\r\n");
  EXPECT_EQ(Csv(), kCsvHeader);
}

TEST_F(ReportFiles, SwitchOffTouchesNoFile) {
  fixtures::WriteFile(dir.File("pass1.tlm"), fixtures::BytesOf("earlier report"));
  host.reportSwitch = false;
  const LoadSummary summary = Load(SampleLog());
  EXPECT_FALSE(summary.reportsWritten);
  EXPECT_EQ(Tlm(), "earlier report");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
  EXPECT_EQ(state.RecordCount, 2);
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

TEST_F(ReportFiles, SwitchedOnDuringALoadWithoutFilesWritesNothing) {
  host.reportSwitch = false;
  host.onYield = [&](int) { host.reportSwitch = true; };
  Load(SampleLog());
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.tlm")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

TEST_F(ReportFiles, CommentIsReadAsEachLineIsWritten) {
  host.comment = "QX7ZZ";
  host.onYield = [&](int frame) {
    if (frame == 2) host.comment = "AB1CD";  // after the first telemetry frame
  };
  Load(SampleLog());
  EXPECT_EQ(Csv(), kCsvHeader + kCsvLine1 + "2008-03-29 14:22:35 UTC,AB1CD,8.12,37.80,-63.10,255,0.00,0.00,14.03\r\n");
}

TEST_F(ReportFiles, LogThatCannotBeOpenedLeavesEarlierReportsAlone) {
  fixtures::WriteFile(dir.File("pass1.tlm"), fixtures::BytesOf("earlier report"));
  const LoadSummary summary = LoadLog(state, dir.File("pass1.kss"), host);  // no such log
  EXPECT_EQ(summary.result, LoadResult::LogUnreadable);
  EXPECT_EQ(Tlm(), "earlier report");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

TEST_F(ReportFiles, LogNamedLikeItsReportIsNeverEmptied) {
  for (const char* name : {"pass1.tlm", "pass1.csv"}) {
    const Bytes log = SampleLog();
    host.skippedReports.clear();
    const LoadSummary summary = Load(log, name);
    EXPECT_TRUE(summary.reportsSameAsLog) << name;
    EXPECT_FALSE(summary.reportsWritten);
    EXPECT_EQ(host.skippedReports, std::vector<std::string>{logPath});
    EXPECT_EQ(fixtures::ReadFile(logPath), std::string(log.begin(), log.end()));
    EXPECT_EQ(state.RecordCount, 2);
    std::filesystem::remove(logPath);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("pass1.csv")));
}

TEST_F(ReportFiles, ReportThatCannotBeCreatedStopsReportsNotDecoding) {
  std::filesystem::create_directory(dir.File("pass1.csv"));  // a folder where the table should go
  const LoadSummary summary = Load(SampleLog());
  EXPECT_FALSE(summary.reportsWritten);
  EXPECT_TRUE(summary.ioFailed);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].path, dir.File("pass1.csv"));
  EXPECT_EQ(host.failures[0].errorNumber, EISDIR);
  EXPECT_EQ(Tlm(), kHeader);  // created before the table failed; nothing more goes in
  EXPECT_EQ(state.RecordCount, 2);
  EXPECT_EQ(host.events.back(), "LoadFinished");
}

TEST_F(ReportFiles, WriteFailureDuringALoadIsToldOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", dir.File("pass1.tlm"));
  const LoadSummary summary = Load(SampleLog());
  EXPECT_FALSE(summary.reportsWritten);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].errorNumber, ENOSPC);
  EXPECT_EQ(state.RecordCount, 2);
}

}  // namespace
}  // namespace kvt
