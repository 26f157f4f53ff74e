#pragma once
// A whole frame export (see export_line.h for one line): read as bytes, line
// by line, in any encoding. Lines end with LF or CR LF; a UTF-8 byte order
// mark at the very start is skipped; a column header is taken as one only on
// the first line that is not blank. A line whose quote is not closed goes on
// in the next when the two make a frame line (the database quotes a frame
// that ends with a line end), else it is a bad line of its own. What the import keeps are the frame
// lines, ordered by time (equal times keep the export's order), copies of
// one frame heard by several stations once (import/reception_merge.h).
// The database's API JSON (import/api_export.h) gives the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_failure.h"
#include "import/export_line.h"
#include "import/reception_merge.h"

namespace kvt {

// How many bad lines are named by number; the rest are only counted.
inline constexpr std::size_t kBadLinesNamed = 5;

struct BadLine {
  std::uint64_t number = 0;  // 1-based: the line, or the API's item
  LineProblem problem = LineProblem::None;
  friend bool operator==(const BadLine&, const BadLine&) = default;
};

struct FrameExport {
  std::vector<ExportFrame> frames;     // by time, copies merged
  std::uint64_t lines = 0;             // every line, blank ones and the header included; or every item
  std::uint64_t duplicates = 0;        // frames dropped: copies of a frame kept
  std::uint64_t badLines = 0;          // lines (items) that were not read
  std::vector<BadLine> firstBadLines;  // the first kBadLinesNamed of them
  bool headerSkipped = false;
  bool items = false;                  // the API's JSON: its items, not lines, are counted and named
  std::uint64_t stations = 0;          // the observers named (counted by the import)

  // A line (item) that was not read.
  void CountBad(std::uint64_t number, LineProblem problem);
};

// Orders `frames` by time (equal times keep their order) and drops the
// copies (ReceptionMerge); the number dropped.
std::uint64_t SortAndMerge(std::vector<ExportFrame>& frames, std::int64_t mergeWindowMs);

// Reads an export as its bytes come, in pieces of any size.
class FrameExportReader {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  // The frames read so far, in the export's order; they are the caller's.
  std::vector<ExportFrame> TakeFrames() { return std::exchange(export_.frames, {}); }
  // The end of the export: its last line need not end with a line end. The
  // frames not taken yet stay in the export's order.
  FrameExport FinishReading();
  // FinishReading, then the frames sorted and merged.
  FrameExport Finish(std::int64_t mergeWindowMs = kDefaultMergeWindowMs);

 private:
  void EndLine();
  void Keep(std::uint64_t number, ExportLine&& parsed);
  void DropOpenQuote();

  std::string line_;          // the line so far, up to one byte past the limit
  bool lineTooLong_ = false;  // bytes of the line were dropped
  std::string openQuote_;     // a line whose quote may close in the next one
  std::uint64_t openQuoteNumber_ = 0;  // its number; 0 when there is none
  bool contentSeen_ = false;  // a line that was not blank: no header after it
  FrameExport export_;        // frames still in the export's order
};

// A whole export in memory.
FrameExport ReadFrameExport(std::string_view text, std::int64_t mergeWindowMs = kDefaultMergeWindowMs);

// An export is the API's JSON when its first byte that is not blank (after a
// byte order mark) is '[' or '{'; nothing when no such byte is in `start`.
std::optional<bool> LooksLikeApiJson(std::string_view start);

}  // namespace kvt
