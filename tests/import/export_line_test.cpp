// One line of a frame export: every form that is read, every form that is
// not and why, and the column header.

#include "import/export_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/case_names.h"

namespace kvt {
namespace {

using fixtures::PrintTo;
using Bytes = std::vector<std::uint8_t>;

// Milliseconds since the Unix epoch; ReadCase falls back to this time, so most cases only spell
// out a line that must resolve to it.
constexpr std::int64_t kTime = 1709967903000;  // 2024-03-09 07:05:03 UTC
// The bytes that the hex A4A6C0DB must read to; ReadCase falls back to this frame.
const Bytes kFrame{0xA4, 0xA6, 0xC0, 0xDB};

// ---- Lines that are read ----------------------------------------------------

struct ReadCase {
  const char* name;
  std::string line;
  // The expected results fall back to kTime, kFrame, no observer and no observation, so a case
  // lists only what differs; as an aggregate, a case that names an observer must also spell out ms
  // and frame before it.
  std::int64_t ms = kTime;
  Bytes frame = kFrame;
  // Empty when the line has no observer field, or when every field after the frame is empty or
  // blank.
  std::string observer = "";
  // Set only when a third field holds a number and a fourth follows it; a missing value and zero
  // are told apart.
  std::optional<std::uint64_t> observation = std::nullopt;
};

// Worked numbers: ".5" is tenths, so kTime + 500; ".123999" is cut, not rounded, to kTime + 123;
// nine fraction digits ending in 1 still give kTime. In "|DK3WN|  |" the blank last field is
// skipped and the one before it is the observer. Inside quotes a CR LF and blanks around the hex
// are dropped with the other blanks. The longest frame is 2 * kMaxImportedFrameBytes hex digits
// 'F', which is kMaxImportedFrameBytes bytes of 0xFF.
const ReadCase kReadCases[] = {
    {"pipe as the export writes it", "2024-03-09 07:05:03|A4A6C0DB"},
    {"comma", "2024-03-09 07:05:03,A4A6C0DB"},
    {"lower-case hex", "2024-03-09 07:05:03|a4a6c0db"},
    {"mixed-case hex", "2024-03-09 07:05:03|a4A6c0Db"},
    {"spaces between bytes", "2024-03-09 07:05:03|A4 A6 C0 DB"},
    {"spaces and tabs anywhere in the hex", "2024-03-09 07:05:03|\tA 4A6  C0D\tB "},
    {"blanks around the fields", "  2024-03-09 07:05:03 \t|  A4A6C0DB\t"},
    {"ISO with Z", "2024-03-09T07:05:03Z|A4A6C0DB"},
    {"ISO without Z", "2024-03-09T07:05:03|A4A6C0DB"},
    {"ISO with milliseconds", "2024-03-09T07:05:03.042Z|A4A6C0DB", kTime + 42},
    {"ISO with microseconds, cut to milliseconds", "2024-03-09T07:05:03.123999Z|A4A6C0DB", kTime + 123},
    {"ISO with nanoseconds", "2024-03-09T07:05:03.000000001Z|A4A6C0DB", kTime},
    {"one fraction digit", "2024-03-09 07:05:03.5|A4A6C0DB", kTime + 500},
    {"offset +00:00", "2024-03-09T07:05:03+00:00|A4A6C0DB"},
    {"space form with Z", "2024-03-09 07:05:03Z|A4A6C0DB"},
    {"quoted fields", R"("2024-03-09 07:05:03"|"A4A6C0DB")"},
    {"quoted field with blanks outside the quotes", R"( "2024-03-09 07:05:03" , "A4 A6 C0 DB" )"},
    {"quoted fields with a comma between", R"("2024-03-09 07:05:03","A4A6C0DB")"},
    {"leap day", "2024-02-29 00:00:00|A4A6C0DB", 1709164800000},
    {"the first millisecond a log holds", "2000-01-01 00:00:00|A4A6C0DB", 946684800000},
    {"the last millisecond a log holds", "2099-12-31 23:59:59.999|A4A6C0DB", 4102444799999},
    {"today's export: time|frame||observer", "2024-03-09 07:05:03|A4A6C0DB||SONIKS: Station_22-KO04hr", kTime, kFrame,
     "SONIKS: Station_22-KO04hr"},
    {"an observer in the third field", "2024-03-09 07:05:03|A4A6C0DB|DK3WN", kTime, kFrame, "DK3WN"},
    {"the last field that is not empty", "2024-03-09 07:05:03|A4A6C0DB|DK3WN|  |", kTime, kFrame, "DK3WN"},
    {"a trailing delimiter", "2024-03-09 07:05:03|A4A6C0DB|"},
    {"quoted observer with commas", R"("2024-03-09 07:05:03","A4A6C0DB","","QX1A, Berlin")", kTime, kFrame,
     "QX1A, Berlin"},
    {"time|frame|observation|observer", "2024-03-09 07:05:03|A4A6C0DB|9123457|DK3WN", kTime, kFrame, "DK3WN", 9123457},
    {"an observation without observer is no station", "2024-03-09 07:05:03|A4A6C0DB|9123457|", kTime, kFrame, "",
     9123457},
    {"a frame with its line end in quotes", "2024-03-09 07:05:03|\"A4A6C0DB\n\"|9123457|DK3WN", kTime, kFrame,
     "DK3WN", 9123457},
    {"a frame with CR LF and blanks in quotes", "2024-03-09 07:05:03|\" A4A6C0DB\r\n\"||DK3WN", kTime, kFrame, "DK3WN"},
    {"one byte", "2024-03-09 07:05:03|00", kTime, Bytes{0x00}},
    {"the longest frame", "2024-03-09 07:05:03|" + std::string(2 * kMaxImportedFrameBytes, 'F'), kTime,
     Bytes(kMaxImportedFrameBytes, 0xFF)},
};

// Parameterised over kReadCases, so each entry runs as a test of its own.
class ReadLine : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLine, GivesTheTimeAndTheFrame) {
  const ReadCase& c = GetParam();
  // The second argument says whether a column header may stand at this line; with false the result
  // can only be a frame, a blank or a bad line.
  const ExportLine line = ParseExportLine(c.line, false);
  // ASSERT stops the test before line.frame is read from a result that is no frame, and the
  // message gives the problem in words.
  ASSERT_EQ(line.kind, ExportLine::Kind::Frame) << LineProblemText(line.problem);
  EXPECT_EQ(line.frame.receivedMs, c.ms);
  EXPECT_EQ(line.frame.ax25, c.frame);
  EXPECT_EQ(line.frame.observer, c.observer);
  EXPECT_EQ(line.frame.observation, c.observation);
  // Where a header may stand, a frame line is still a frame line.
  EXPECT_EQ(ParseExportLine(c.line, true).kind, ExportLine::Kind::Frame);
}

// The fourth argument is gtest's name generator, which here is fixtures::CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, testing::ValuesIn(kReadCases), fixtures::CaseName());

// ---- Lines that are not -----------------------------------------------------

struct BadCase {
  const char* name;
  std::string line;
  // The problem the parser must give; the test compares it by its text.
  LineProblem problem;
};

// The case names mark the range of times that is read: a time before the first millisecond or
// after the last millisecond of the read cases is TimeOutOfRange, while a time in a form the
// parser does not take is BadTime. Each line has one delimiter, so once a comma splits the line, a
// pipe inside the frame is just a character that is not hex. A frame of 2 * kMaxImportedFrameBytes
// + 2 digits is one byte too many. A bad frame is named even when an observer field follows it.
const BadCase kBadCases[] = {
    {"no delimiter", "2024-03-09 07:05:03 A4A6C0DB", LineProblem::NoDelimiter},
    {"the epoch", "1970-01-01 00:00:00|A4A6C0DB", LineProblem::TimeOutOfRange},
    {"year 0000", "0000-01-01 00:00:00|A4A6C0DB", LineProblem::TimeOutOfRange},
    {"year 9999", "9999-12-31 23:59:59|A4A6C0DB", LineProblem::TimeOutOfRange},
    {"the last millisecond of 1999", "1999-12-31 23:59:59.999|A4A6C0DB", LineProblem::TimeOutOfRange},
    {"the first of 2100", "2100-01-01 00:00:00|A4A6C0DB", LineProblem::TimeOutOfRange},
    {"a bad frame before the observer", "2024-03-09 07:05:03|A4A6C0D||DK3WN", LineProblem::OddHexLength},
    {"an empty frame field", "2024-03-09 07:05:03|", LineProblem::NoFrame},
    {"blanks for a frame", "2024-03-09 07:05:03|  \t ", LineProblem::NoFrame},
    {"an empty quoted frame", R"(2024-03-09 07:05:03|"")", LineProblem::NoFrame},
    {"no such day", "2023-02-29 07:05:03|A4A6C0DB", LineProblem::BadTime},
    {"hour 24", "2024-03-09 24:00:00|A4A6C0DB", LineProblem::BadTime},
    {"a leap second", "2024-03-09 23:59:60|A4A6C0DB", LineProblem::BadTime},
    {"date only", "2024-03-09|A4A6C0DB", LineProblem::BadTime},
    {"no seconds", "2024-03-09 07:05|A4A6C0DB", LineProblem::BadTime},
    {"slashes", "2024/03/09 07:05:03|A4A6C0DB", LineProblem::BadTime},
    {"day first", "09-03-2024 07:05:03|A4A6C0DB", LineProblem::BadTime},
    {"another time zone", "2024-03-09T07:05:03+02:00|A4A6C0DB", LineProblem::BadTime},
    {"a fraction without digits", "2024-03-09 07:05:03.|A4A6C0DB", LineProblem::BadTime},
    {"ten fraction digits", "2024-03-09 07:05:03.0000000001|A4A6C0DB", LineProblem::BadTime},
    {"text after the time", "2024-03-09 07:05:03 UTC|A4A6C0DB", LineProblem::BadTime},
    {"seconds since 1970", "1709967903|A4A6C0DB", LineProblem::BadTime},
    {"a column header where none may stand", "timestamp|frame", LineProblem::BadTime},
    {"an odd number of digits", "2024-03-09 07:05:03|A4A6C0D", LineProblem::OddHexLength},
    {"a half byte split by a space is still odd", "2024-03-09 07:05:03|A4 A6 C", LineProblem::OddHexLength},
    {"a letter past F", "2024-03-09 07:05:03|A4G6C0DB", LineProblem::NotHex},
    {"a 0x prefix", "2024-03-09 07:05:03|0xA4A6C0DB", LineProblem::NotHex},
    {"the other delimiter inside the frame", "2024-03-09 07:05:03,A4A6|C0DB", LineProblem::NotHex},
    {"a byte above 0x7F", "2024-03-09 07:05:03|A4A6\xC3\xA4", LineProblem::NotHex},
    {"a frame one byte too long", "2024-03-09 07:05:03|" + std::string(2 * kMaxImportedFrameBytes + 2, '0'),
     LineProblem::FrameTooLong},
    {"a delimiter inside quotes is text", R"(2024-03-09 07:05:03|"A4A6|C0DB")", LineProblem::NotHex},
    {"an unclosed quote", R"("2024-03-09 07:05:03|A4A6C0DB)", LineProblem::UnclosedQuote},
    {"text after a closing quote", R"("2024-03-09 07:05:03"Z|A4A6C0DB)", LineProblem::TextAfterQuote},
};

class BadLine : public testing::TestWithParam<BadCase> {};

// Comparing texts rather than enum values makes gtest print both problems in words when they
// differ.
TEST_P(BadLine, IsNotReadAndSaysWhy) {
  const BadCase& c = GetParam();
  // A header is not allowed here, so "timestamp|frame" has its first field read as a time and
  // fails as BadTime.
  const ExportLine line = ParseExportLine(c.line, false);
  EXPECT_EQ(line.kind, ExportLine::Kind::Bad);
  EXPECT_EQ(LineProblemText(line.problem), LineProblemText(c.problem));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLine, testing::ValuesIn(kBadCases), fixtures::CaseName());

// ---- Header and blank lines -------------------------------------------------

TEST(ExportLine, ColumnHeaderIsKnownWhereItMayStand) {
  // The headers differ in case, delimiter, quoting and wording, so a header is told apart by the
  // form of its fields and not by fixed column names.
  for (const char* header : {"timestamp|frame", "Timestamp,Frame", R"("timestamp"|"frame")", "Time (UTC)|Data"}) {
    EXPECT_EQ(ParseExportLine(header, true).kind, ExportLine::Kind::Header) << header;
  }
  // Not a header: a digit in the first field, a single field, a field of no word.
  struct NotHeader {
    const char* line;
    LineProblem problem;
  };
  // Even where a header may stand, a line with a single field is NoDelimiter, and a first field
  // holding a digit, a lone dash or nothing falls back to being read as a time, which gives
  // BadTime.
  for (const NotHeader& c : {NotHeader{"t0|frame", LineProblem::BadTime}, NotHeader{"timestamp", LineProblem::NoDelimiter},
                             NotHeader{"-|frame", LineProblem::BadTime}, NotHeader{"|frame", LineProblem::BadTime}}) {
    const ExportLine line = ParseExportLine(c.line, true);
    EXPECT_EQ(line.kind, ExportLine::Kind::Bad) << c.line;
    EXPECT_EQ(line.problem, c.problem) << c.line;
  }
}

TEST(ExportLine, BlankLinesAreNeitherFramesNorBad) {
  // Empty lines, spaces and tabs give Blank whether or not a header may stand.
  for (const char* blank : {"", " ", "\t \t"}) {
    EXPECT_EQ(ParseExportLine(blank, false).kind, ExportLine::Kind::Blank);
    EXPECT_EQ(ParseExportLine(blank, true).kind, ExportLine::Kind::Blank);
  }
}

TEST(ExportLine, EveryProblemHasATextOfItsOwn) {
  std::set<std::string_view> texts;
  // Walks every integer from TooLong to JsonTooLong, so each value in that range must give a text
  // that is not empty and that no other value gives.
  for (int p = static_cast<int>(LineProblem::TooLong); p <= static_cast<int>(LineProblem::JsonTooLong); ++p) {
    const std::string_view text = LineProblemText(static_cast<LineProblem>(p));
    EXPECT_FALSE(text.empty());
    // set::insert returns false as its second member when the text is already present, so two
    // problems that share a text fail here, and the message names that text.
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

TEST(ExportLine, TimesReadBackAsOurTimestampsWriteThem) {
  // The space form and the ISO form with Z read to the same value; the fourth fraction digit is
  // cut, so .9999 stays at 999 and does not carry into the next second. An empty string and an 'x'
  // in place of the separator give nullopt.
  EXPECT_EQ(ExportTimeMilliseconds("2099-12-31 23:59:59.999"), 4102444799999);
  EXPECT_EQ(ExportTimeMilliseconds("2099-12-31T23:59:59.999Z"), 4102444799999);
  EXPECT_EQ(ExportTimeMilliseconds("2099-12-31 23:59:59.9999"), 4102444799999);
  EXPECT_EQ(ExportTimeMilliseconds(""), std::nullopt);
  EXPECT_EQ(ExportTimeMilliseconds("2099-12-31x23:59:59"), std::nullopt);
}

}  // namespace
}  // namespace kvt
