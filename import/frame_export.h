#pragma once
// A whole frame export (see export_line.h for one line): read as bytes, line
// by line, in any encoding. Lines end with LF or CR LF; a UTF-8 byte order
// mark at the very start is skipped; a column header is taken as one only on
// the first line that is not blank. What the import keeps are the frame
// lines, ordered by time (equal times keep the export's order), each time
// and frame once: stations that heard the same frame each add a line for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_failure.h"
#include "import/export_line.h"

namespace kvt {

// How many bad lines are named by number; the rest are only counted.
inline constexpr std::size_t kBadLinesNamed = 5;

struct BadLine {
  std::uint64_t number = 0;  // 1-based
  LineProblem problem = LineProblem::None;
  friend bool operator==(const BadLine&, const BadLine&) = default;
};

struct FrameExport {
  std::vector<ExportFrame> frames;     // by time, each time and frame once
  std::uint64_t lines = 0;             // every line, blank ones and the header included
  std::uint64_t duplicates = 0;        // frame lines dropped: same time and frame as a line kept
  std::uint64_t badLines = 0;          // lines that were not read
  std::vector<BadLine> firstBadLines;  // the first kBadLinesNamed of them
  bool headerSkipped = false;
};

// Reads an export as its bytes come, in pieces of any size.
class FrameExportReader {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  // The end of the export: its last line need not end with a line end.
  FrameExport Finish();

 private:
  void EndLine();

  std::string line_;          // the line so far, up to one byte past the limit
  bool lineTooLong_ = false;  // bytes of the line were dropped
  bool contentSeen_ = false;  // a line that was not blank: no header after it
  FrameExport export_;        // frames still in the export's order until Finish()
};

// A whole export in memory.
FrameExport ReadFrameExport(std::string_view text);

struct FrameExportFile {
  FrameExport contents;
  std::optional<IoFailure> failure;  // the file could not be opened or read; contents empty
};

FrameExportFile ReadFrameExportFile(const std::string& path);

}  // namespace kvt
