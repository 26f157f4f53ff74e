#include "reports/report_text.h"

#include <gtest/gtest.h>

#include "decoder/channels.h"
#include "support/report_blocks.h"

namespace kvt {
namespace {

// The formatter's texts as strings.
template <typename Write>
std::string Written(std::size_t maxSize, Write&& write) {
  std::string text(maxSize, '\0');
  text.resize(static_cast<std::size_t>(write(text.data()) - text.data()));
  return text;
}
std::string TimestampLines(std::string_view timestamp) {
  return Written(ReportFormatter::MaxTimestampLines(timestamp.size()),
                 [&](char* out) { return ReportFormatter::WriteTimestampLines(out, timestamp); });
}
std::string FrameBlock(const Payload& payload, std::string_view decimalMark) {
  ReportFormatter formatter(decimalMark);
  return Written(ReportFormatter::kMaxFrameBlock, [&](char* out) { return formatter.WriteFrameBlock(out, payload); });
}
std::string CsvLine(const Payload& payload, std::string_view timestamp, std::string_view comment,
                    std::string_view decimalMark) {
  ReportFormatter formatter(decimalMark);
  return Written(ReportFormatter::MaxCsvLine(comment.size()),
                 [&](char* out) { return formatter.WriteCsvLine(out, payload, timestamp, comment); });
}

// EDAC 513, status 0x81 / 0x42, channel bytes 2, 100, 160, 7, 100, 200, 9.
const Payload kSample{0x02, 0x01, 0x81, 0x42, 0, 2, 0, 100, 0, 160, 0, 7, 0, 100, 0, 200, 0, 9};

TEST(BitString, MostSignificantBitFirst) {
  EXPECT_EQ(BitString(0x81), "10000001");
  EXPECT_EQ(BitString(0x42), "01000010");
  EXPECT_EQ(BitString(0), "00000000");
  EXPECT_EQ(BitString(255), "11111111");
  EXPECT_TRUE(BitIsSet(-1, 31));
  EXPECT_FALSE(BitIsSet(0x7FFFFFFF, 31));
  EXPECT_TRUE(BitIsSet(0x40000000, 30));
}

TEST(ReportText, HeaderAndTimestampLines) {
  EXPECT_EQ(ReportHeader(), "ZEVORIN KVT Telemetry Decoder Ver.2.1\r\n" + std::string(75, '=') + "\r\n\r\n");
  EXPECT_EQ(TimestampLines("[RX] 2008"), "[RX] 2008\r\n\r\n");
}

TEST(ReportText, FrameBlockIsThirteenLines) {
  EXPECT_EQ(FrameBlock(kSample, "."), fixtures::kSampleFrameBlock);
}

TEST(CsvText, HeaderKeepsTheNamesTrailingSpaces) {
  EXPECT_EQ(CsvHeader(),
            "Timestamp,Call,+10V Battery Bus   ,Battery Out Current,Base Temp          ,TX Power           ,"
            "+5V RX Bus         ,+8.5V RX Bus       ,+10V RX Bus        \r\n");
}

TEST(CsvText, Lines) {
  struct Case {
    const char* name;
    std::string timestamp;
    std::string comment;
    std::string mark;
    std::string line;
  };
  const Case cases[] = {
      {"characters 6 to 28 of the timestamp", "[RX] 2008-03-29 14:22:31 UTC 145.825 MHz", "QX7ZZ", ".",
       "2008-03-29 14:22:31 UTC,QX7ZZ,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n"},
      {"no timestamp: the line starts with a comma", "", "", ".", ",,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n"},
      {"timestamp of five characters", "12345", "", ".", ",,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n"},
      {"timestamp of eight characters", "12345678", "", ".", "678,,8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n"},
      {"comment with a comma and a quote is quoted", "", "QX7ZZ, \"portable\"", ".",
       ",\"QX7ZZ, \"\"portable\"\"\",8.17,387.80,-4.20,7,3.24,8.99,0.50\r\n"},
      {"decimal comma quotes the numbers, not channel 3", "", "AB1CD", ",",
       ",AB1CD,\"8,17\",\"387,80\",\"-4,20\",7,\"3,24\",\"8,99\",\"0,50\"\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvLine(kSample, c.timestamp, c.comment, c.mark), c.line) << c.name;
  }
}

TEST(CsvText, FieldQuoting) {
  EXPECT_EQ(CsvField("plain text"), "plain text");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
  EXPECT_EQ(CsvField("cr\ronly"), "\"cr\ronly\"");
}

}  // namespace
}  // namespace kvt
