// The database's API JSON: a bare list or a page of items, each item read
// as one export line is; bad items counted and named by their number.

#include "import/api_export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "import/api_item.h"

namespace kvt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Milliseconds since the epoch of the whole second that the item timestamps below build on.
constexpr std::int64_t kTime = 1709967903000;  // 2024-03-09 07:05:03 UTC

// Splices frame, observer and timestamp in raw, so a caller can pass JSON escapes such as \n
// inside the frame text.
std::string Item(const std::string& timestamp, const std::string& frame, const std::string& observer = "QX1A") {
  return R"({"sat_id": "ABCD", "norad_cat_id": 99999, "transmitter": null, "decoded": "", "frame": ")" + frame +
         R"(", "observer": ")" + observer + R"(", "timestamp": ")" + timestamp + R"(", "app_source": "network"})";
}

// Both the bare list and the page's results produce frames ordered by time, so the second item
// comes out first. Its fraction .123456 is cut to 123 ms, and lower-case hex reads the same as
// upper-case.
TEST(ApiExport, ListAndPageGiveTheSameFrames) {
  const std::string items = Item("2024-03-09T07:05:04Z", "C0DB") + ", " + Item("2024-03-09T07:05:03.123456Z", "a4a6", "QX2B");
  const FrameExport list = ReadApiExport("[" + items + "]");
  const FrameExport page = ReadApiExport(R"({"count": 2, "next": "http://127.0.0.1:9/?cursor=x", "previous": null, )"
                                         R"("results": [)" + items + "]}");

  EXPECT_TRUE(list.items);
  EXPECT_EQ(list.lines, 2u);
  EXPECT_EQ(list.badLines, 0u);
  ASSERT_EQ(list.frames.size(), 2u);
  EXPECT_EQ(list.frames[0], (ExportFrame{kTime + 123, Bytes{0xA4, 0xA6}, "QX2B"}));
  EXPECT_EQ(list.frames[1], (ExportFrame{kTime + 1000, Bytes{0xC0, 0xDB}, "QX1A"}));
  EXPECT_EQ(page.frames, list.frames);
  // The page counts only its results as items: two lines.
  EXPECT_EQ(page.lines, 2u);
}

// Items are numbered from 1. The list holds a number, a list, an object without timestamp, a time
// with a space and an offset, an out-of-range year, a numeric frame and an odd hex digit count.
// Only item 1 is good.
TEST(ApiExport, BadItemsAreCountedAndNamed) {
  const FrameExport e = ReadApiExport(
      "[" + Item("2024-03-09T07:05:03Z", "A4A6") + ", 17, [1], " + R"({"frame": "A4A6"}, )" +
      Item("2024-03-09 07:05:03+02:00", "A4A6") + ", " + Item("1999-12-31T23:59:59Z", "A4A6") + ", " +
      R"({"timestamp": "2024-03-09T07:05:03Z", "frame": 42}, )" + Item("2024-03-09T07:05:05Z", "A4A") + "]");

  EXPECT_EQ(e.lines, 8u);
  EXPECT_EQ(e.badLines, 7u);
  EXPECT_EQ(e.frames.size(), 1u);
  // Seven items are bad, but only the first five are named.
  EXPECT_EQ(e.firstBadLines, (std::vector<BadLine>{{2, LineProblem::NotAnObject},
                                                   {3, LineProblem::NotAnObject},
                                                   {4, LineProblem::NoTimestamp},
                                                   {5, LineProblem::NoTimestamp},
                                                   {6, LineProblem::TimeOutOfRange}}));
}

// Broken JSON ends the reading there; the items before it count.
TEST(ApiExport, BrokenJsonKeepsTheItemsBeforeIt) {
  struct Case {
    const char* name;
    std::string text;
    LineProblem problem;
  };
  const std::string good = Item("2024-03-09T07:05:03Z", "A4A6");
  const Case cases[] = {
      {"cut off", "[" + good + ", {\"timest", LineProblem::JsonSyntax},
      {"garbage after the list", "[" + good + "] x", LineProblem::JsonSyntax},
      {"a text longer than a value may be",
       "[" + good + ", {\"observer\": \"" + std::string(kMaxJsonValueBytes * 3, 'x') + "\"}]", LineProblem::JsonTooLong},
      {"nested too deep", "[" + good + ", " + std::string(100, '[') + std::string(100, ']') + "]",
       LineProblem::JsonSyntax},
  };
  // Each case has one good item before the break, and that item must still reach the callback.
  for (const Case& c : cases) {
    // In pieces, as from a file: a value's length is judged across them.
    std::size_t at = 0;
    // Hands out at most 4096 bytes a call, so the long observer text spans several pieces. Once
    // everything is handed out it returns an empty piece.
    const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
      const std::size_t size = std::min<std::size_t>(4096, c.text.size() - at);
      const auto* data = reinterpret_cast<const std::uint8_t*>(c.text.data()) + at;
      at += size;
      return {data, size};
    };
    std::vector<ExportFrame> frames;
    // Frames come through the callback here rather than in e.frames.
    const FrameExport e = ReadApiExport(supply, [&](ExportFrame&& frame) { frames.push_back(std::move(frame)); });
    EXPECT_EQ(frames.size(), 1u) << c.name;
    ASSERT_FALSE(e.firstBadLines.empty()) << c.name;
    EXPECT_EQ(e.firstBadLines.back().problem, c.problem) << c.name;
  }
}

// The database reads each frame from a file that may end with a line end;
// an item without observer may still name its observation.
TEST(ApiExport, FramesWithWhiteSpaceAroundThemAndTheObservation) {
  // Trailing line ends and spaces around the hex digits are accepted. An empty observer with an
  // observation id keeps that id, and a null id gives the same frame as none.
  const FrameExport e = ReadApiExport(
      "[" + Item("2024-03-09T07:05:03Z", R"(A4A6\n)") + ", " + Item("2024-03-09T07:05:04Z", R"( C0 DB\r\n)") + ", " +
      R"({"frame": "0102", "observer": "", "timestamp": "2024-03-09T07:05:05Z", "observation_id": 9123457}, )" +
      R"({"frame": "0304", "observer": "QX1A", "timestamp": "2024-03-09T07:05:06Z", "observation_id": null}])");
  EXPECT_EQ(e.badLines, 0u);
  EXPECT_EQ(e.frames, (std::vector<ExportFrame>{{kTime, Bytes{0xA4, 0xA6}, "QX1A"},
                                                {kTime + 1000, Bytes{0xC0, 0xDB}, "QX1A"},
                                                {kTime + 2000, Bytes{0x01, 0x02}, "", 9123457},
                                                {kTime + 3000, Bytes{0x03, 0x04}, "QX1A"}}));
}

// ReadApiItem takes one already parsed value. The .5 fraction gives 500 ms, and spaces between hex
// pairs are allowed.
TEST(ApiItem, OneItemAsTheArchiveReadsIt) {
  const ExportLine line = ReadApiItem(nlohmann::json::parse(Item("2024-03-09T07:05:03.5Z", "A4 A6", "Station_22-KO04hr")));
  ASSERT_EQ(line.kind, ExportLine::Kind::Frame);
  EXPECT_EQ(line.frame, (ExportFrame{kTime + 500, Bytes{0xA4, 0xA6}, "Station_22-KO04hr"}));

  EXPECT_EQ(ReadApiItem(nlohmann::json::parse("[]")).problem, LineProblem::NotAnObject);
  // A timestamp with no frame text fails on the frame.
  EXPECT_EQ(ReadApiItem(nlohmann::json::parse(R"({"timestamp": "2024-03-09T07:05:03Z"})")).problem,
            LineProblem::NoFrameText);
  // A year far past the valid range is out of range rather than missing.
  EXPECT_EQ(ReadApiItem(nlohmann::json::parse(Item("9999-01-01T00:00:00Z", "A4A6"))).problem,
            LineProblem::TimeOutOfRange);
}

}  // namespace
}  // namespace kvt
