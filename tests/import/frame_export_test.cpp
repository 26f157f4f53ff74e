// A whole frame export: line ends, byte order mark, header and blank lines,
// duplicates, order by time, bad lines counted and named.

#include "import/frame_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/temp_folder.h"

namespace kvt {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kTime = 1709967903000;  // 2024-03-09 07:05:03 UTC

// Keeps the order of e.frames, so comparing against a vector checks the order of the times as well
// as their values.
std::vector<std::int64_t> Times(const FrameExport& e) {
  std::vector<std::int64_t> times;
  for (const ExportFrame& frame : e.frames) times.push_back(frame.receivedMs);
  return times;
}

// Keeps the order of e.frames, like Times.
std::vector<Bytes> FramesOf(const FrameExport& e) {
  std::vector<Bytes> frames;
  for (const ExportFrame& frame : e.frames) frames.push_back(frame.ax25);
  return frames;
}

TEST(FrameExport, ReadsTheExportAsTheDatabaseWritesIt) {
  const FrameExport e = ReadFrameExport(
      "timestamp|frame\r\n"
      "2024-03-09 07:05:03|A4A6\r\n"
      "2024-03-09 07:05:04|C0DB\r\n");

  EXPECT_TRUE(e.headerSkipped);
  // Three, because the header counts as a line too.
  EXPECT_EQ(e.lines, 3u);
  EXPECT_EQ(e.badLines, 0u);
  EXPECT_EQ(e.duplicates, 0u);
  EXPECT_EQ(Times(e), (std::vector<std::int64_t>{kTime, kTime + 1000}));
  EXPECT_EQ(FramesOf(e), (std::vector<Bytes>{{0xA4, 0xA6}, {0xC0, 0xDB}}));
}

TEST(FrameExport, LineEndsByteOrderMarkBlankLinesAndAHeaderAfterThem) {
  const FrameExport e = ReadFrameExport(
      "\xEF\xBB\xBF"
      "\r\n"
      "  \n"
      "Time,Frame\n"
      "\n"
      "2024-03-09 07:05:03,A4A6\r\n"
      "2024-03-09 07:05:04,C0DB");  // the last line needs no line end

  EXPECT_TRUE(e.headerSkipped);
  // Six lines: the empty line after the byte order mark, the blank one, the header, the empty one
  // and both frames; the last frame counts even though it has no line end.
  EXPECT_EQ(e.lines, 6u);
  EXPECT_EQ(e.badLines, 0u);
  EXPECT_EQ(Times(e), (std::vector<std::int64_t>{kTime, kTime + 1000}));
}

// The header is found only as the first line that is not blank, and the byte order mark only at
// the very start; anywhere else each one spoils its line as a time.
TEST(FrameExport, ByteOrderMarkOnlyAtTheStartAndHeaderOnlyFirst) {
  const FrameExport e = ReadFrameExport(
      "2024-03-09 07:05:03|A4A6\n"
      "timestamp|frame\n"
      "\xEF\xBB\xBF"
      "2024-03-09 07:05:04|C0DB\n");

  EXPECT_FALSE(e.headerSkipped);
  EXPECT_EQ(e.frames.size(), 1u);
  EXPECT_EQ(e.badLines, 2u);
  // Each entry is a line number counted from 1, together with its problem.
  EXPECT_EQ(e.firstBadLines, (std::vector<BadLine>{{2, LineProblem::BadTime}, {3, LineProblem::BadTime}}));
}

TEST(FrameExport, SameTimeAndFrameGoInOnceHoweverWritten) {
  // A merge window of 0: only copies of the very same millisecond are one.
  const FrameExport e = ReadFrameExport(
      "2024-03-09 07:05:03|A4A6\n"
      "2024-03-09 07:05:04|A4A6\n"          // another time: kept
      "2024-03-09T07:05:03.000Z|a4 a6\n"    // the first again, another station's way of writing it
      "2024-03-09 07:05:03|C0DB\n"          // another frame at that time: kept
      "\"2024-03-09 07:05:03\",\"A4A6\"\n"  // the first again
      "2024-03-09 07:05:03.001|A4A6\n",     // a millisecond later: kept
      0);

  EXPECT_EQ(e.duplicates, 2u);
  EXPECT_EQ(e.badLines, 0u);
  EXPECT_EQ(Times(e), (std::vector<std::int64_t>{kTime, kTime, kTime + 1, kTime + 1000}));
  EXPECT_EQ(FramesOf(e), (std::vector<Bytes>{{0xA4, 0xA6}, {0xC0, 0xDB}, {0xA4, 0xA6}, {0xA4, 0xA6}}));
}

TEST(FrameExport, OrderedByTimeEqualTimesKeepTheirOrder) {
  // Exports list the newest frame first.
  const FrameExport e = ReadFrameExport(
      "2024-03-09 07:05:05|05\n"
      "2024-03-09 07:05:03|03\n"
      "2024-03-09 07:05:04|41\n"
      "2024-03-09 07:05:04|42\n"
      "2024-03-09 07:05:04|40\n"
      "2024-03-09 07:05:03|33\n");

  // Exports list the newest frame first, but the result runs oldest first; within each time the
  // frames keep their input order (03 before 33; 41, 42, 40).
  EXPECT_EQ(Times(e), (std::vector<std::int64_t>{kTime, kTime, kTime + 1000, kTime + 1000, kTime + 1000, kTime + 2000}));
  EXPECT_EQ(FramesOf(e), (std::vector<Bytes>{{0x03}, {0x33}, {0x41}, {0x42}, {0x40}, {0x05}}));
}

TEST(FrameExport, BadLinesAreCountedTheFirstFewNamedAndTheRestStillRead) {
  std::string text = "timestamp|frame\n";
  const char* const bad[] = {"2024-03-09 07:05:0|00", "2024-03-09 07:05:03|0", "2024-03-09 07:05:03|XY",
                             "garbage",               "2024-03-09 07:05:03",   "0000-01-01 00:00:00|00",
                             "\"unclosed|00"};
  for (const char* line : bad) text += std::string(line) + "\r\n" + "2024-03-09 07:05:03|" + "00\r\n";

  const FrameExport e = ReadFrameExport(text);

  // All seven bad lines are counted, but only the first five are named below; the sixth is
  // TimeOutOfRange and the seventh an unclosed quote.
  EXPECT_EQ(e.badLines, 7u);
  EXPECT_EQ(e.firstBadLines, (std::vector<BadLine>{{2, LineProblem::BadTime},
                                                   {4, LineProblem::OddHexLength},
                                                   {6, LineProblem::NotHex},
                                                   {8, LineProblem::NoDelimiter},
                                                   {10, LineProblem::NoDelimiter}}));
  EXPECT_EQ(e.frames.size(), 1u);
  EXPECT_EQ(e.duplicates, 6u);
  // One header plus seven pairs of lines gives fifteen.
  EXPECT_EQ(e.lines, 15u);
}

// The database's CSV writer quotes a frame that ends with a line end, so
// its line goes on in the next; a quote left open by a bad line takes no
// good line with it.
TEST(FrameExport, AQuotedFrameGoesOnInTheNextLine) {
  const FrameExport e = ReadFrameExport(
      "2024-03-09 07:05:03|\"A4A6\r\n\"|9123457|DK3WN\r\n"
      "2024-03-09 07:05:04|\"C0DB\n\"||QX1A\n"
      "2024-03-09 07:05:05|\"0102|9123457|\n"
      "2024-03-09 07:05:06|0304\n"
      "2024-03-09 07:05:07|\"0506\n");

  // The count is of physical lines, so each quoted frame that goes on into the next line counts as
  // two.
  EXPECT_EQ(e.lines, 7u);
  // In field order: time, frame, observer, observation; the second line's empty third field gives
  // no observation.
  EXPECT_EQ(e.frames, (std::vector<ExportFrame>{{kTime, Bytes{0xA4, 0xA6}, "DK3WN", 9123457},
                                                {kTime + 1000, Bytes{0xC0, 0xDB}, "QX1A"},
                                                {kTime + 3000, Bytes{0x03, 0x04}, ""}}));
  // Only the lines with the open quotes are bad, and each is counted where its quote opens.
  EXPECT_EQ(e.firstBadLines, (std::vector<BadLine>{{5, LineProblem::UnclosedQuote}, {7, LineProblem::UnclosedQuote}}));
}

TEST(FrameExport, LinesPastTheLimitAreBadWithoutHarmingTheNext) {
  const std::string frameLine = "2024-03-09 07:05:03|00";
  // Exactly at the limit (its CR LF not counted): read.
  const std::string atLimit = frameLine + std::string(kMaxExportLineBytes - frameLine.size(), ' ');
  const std::string pastLimit = atLimit + "  ";

  // A run three times the limit with no line end is TooLong as one line, and the frame line after
  // its line end is still read.
  const FrameExport e = ReadFrameExport(atLimit + "\r\n" + pastLimit + "\r\n" +
                                        std::string(3 * kMaxExportLineBytes, 'x') +
                                        "\n2024-03-09 07:05:04|01\n" + pastLimit);

  // The last line is counted and refused even though no line end follows it.
  EXPECT_EQ(e.lines, 5u);
  // Only the line exactly at the limit and the frame line after the long run are read.
  EXPECT_EQ(Times(e), (std::vector<std::int64_t>{kTime, kTime + 1000}));
  EXPECT_EQ(e.firstBadLines, (std::vector<BadLine>{{2, LineProblem::TooLong},
                                                   {3, LineProblem::TooLong},
                                                   {5, LineProblem::TooLong}}));
}

TEST(FrameExport, PiecesOfAnySizeReadAsTheWhole) {
  const std::string text =
      "\xEF\xBB\xBFtimestamp|frame\r\n"
      "2024-03-09 07:05:04|C0 DB\r\n"
      "2024-03-09 07:05:03|A4A6\r\n"
      "bad\r\n"
      "\r\n"
      "2024-03-09 07:05:03|a4a6";
  const FrameExport whole = ReadFrameExport(text);

  // Pieces of one and two bytes split the three-byte byte order mark and the CR LF pairs across
  // calls to Feed.
  for (std::size_t piece : {1u, 2u, 3u, 7u}) {
    FrameExportReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::string part = text.substr(at, piece);
      // Feed takes the piece as a span of bytes, so the chars are viewed as std::uint8_t.
      reader.Feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    // Finish has to deliver the last line, which has no line end to close it.
    const FrameExport pieces = reader.Finish();
    EXPECT_EQ(pieces.frames, whole.frames) << piece;
    EXPECT_EQ(pieces.lines, whole.lines) << piece;
    EXPECT_EQ(pieces.firstBadLines, whole.firstBadLines) << piece;
    EXPECT_EQ(pieces.duplicates, whole.duplicates) << piece;
    // The header must still be found when it and the byte order mark before it arrive split up.
    EXPECT_TRUE(pieces.headerSkipped) << piece;
  }
  EXPECT_EQ(whole.frames.size(), 2u);
  EXPECT_EQ(whole.duplicates, 1u);
  EXPECT_EQ(whole.firstBadLines, (std::vector<BadLine>{{4, LineProblem::NoDelimiter}}));
}

// Copies of a frame from stations whose clocks differ: within the window
// of the first copy kept they are one, at its time.
TEST(FrameExport, CopiesWithinTheMergeWindowAreOne) {
  struct Case {
    std::int64_t windowMs;
    std::vector<std::int64_t> kept;  // milliseconds after kTime
  };
  // Sorted by time, the copies are A at 0, B at 1000, C at 2000, D at 2001 and E at 4000 ms after
  // kTime; B comes first in the text only.
  const std::string text =
      "2024-03-09 07:05:04|A4A6||Station_B\n"
      "2024-03-09 07:05:03|A4A6||Station_A\n"
      "2024-03-09 07:05:05|A4A6||Station_C\n"
      "2024-03-09 07:05:05.001|A4A6||Station_D\n"
      "2024-03-09 07:05:07|A4A6||Station_E\n";
  // With a window of 2000, A keeps B and C (up to 2000, boundary included), D at 2001 starts a new
  // copy, and E falls within D's 2000. With 1000, A keeps B, C is kept and takes D, and E is kept.
  // With 5000, A keeps all.
  for (const Case& c : {Case{2000, {0, 2001}}, Case{0, {0, 1000, 2000, 2001, 4000}}, Case{1000, {0, 2000, 4000}},
                        Case{5000, {0}}}) {
    const FrameExport e = ReadFrameExport(text, c.windowMs);
    std::vector<std::int64_t> kept;
    for (const ExportFrame& frame : e.frames) kept.push_back(frame.receivedMs - kTime);
    EXPECT_EQ(kept, c.kept) << c.windowMs;
    // Five lines in all, so every line that is not kept is a duplicate.
    EXPECT_EQ(e.duplicates, 5 - c.kept.size()) << c.windowMs;
  }
  // The copy kept is the earliest, with its observer.
  EXPECT_EQ(ReadFrameExport(text).frames.front().observer, "Station_A");
}

TEST(FrameExport, TheApiJsonIsRecognisedByItsFirstByte) {
  // Byte order marks, blanks and line ends are skipped; the first byte after them decides, '[' or
  // '{' being JSON.
  EXPECT_EQ(LooksLikeApiJson("\xEF\xBB\xBF \r\n [{"), true);
  EXPECT_EQ(LooksLikeApiJson("\n{\"results\""), true);
  EXPECT_EQ(LooksLikeApiJson("timestamp|frame"), false);
  EXPECT_EQ(LooksLikeApiJson("2024-03-09 07:05:03|A4A6"), false);
  // nullopt when nothing but blanks and line ends has been seen, so no byte has decided yet.
  EXPECT_EQ(LooksLikeApiJson(" \r\n"), std::nullopt);
}

}  // namespace
}  // namespace kvt
