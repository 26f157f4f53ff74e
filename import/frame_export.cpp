/*
 * Reads a line export from pieces of bytes. Feed cuts them at LF into line_, EndLine parses each
 * whole line and handles a quote left open across two lines, and Keep files the result into
 * export_. FinishReading handles a last line without a line end and a pending open quote, returns
 * the export and resets the reader. Finish also sorts and merges the frames.
 */
#include "import/frame_export.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace kvt {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void FrameExport::CountBad(std::uint64_t number, LineProblem problem) {
  ++badLines;
  // Every bad line is counted, but only the first kBadLinesNamed keep their number and problem.
  if (firstBadLines.size() < kBadLinesNamed) firstBadLines.push_back({number, problem});
}

std::uint64_t SortAndMerge(std::vector<ExportFrame>& frames, std::int64_t mergeWindowMs) {
  // Stable, so frames of equal time reach ReceptionMerge in the export's order.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const ExportFrame& a, const ExportFrame& b) { return a.receivedMs < b.receivedMs; });
  ReceptionMerge merge(mergeWindowMs);
  std::vector<ExportFrame> kept;
  kept.reserve(frames.size());
  for (ExportFrame& frame : frames) {
    if (merge.Keep(frame)) kept.push_back(std::move(frame));
  }
  frames = std::move(kept);
  return merge.Merged();
}

void FrameExportReader::Feed(std::span<const std::uint8_t> bytes) {
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  const char* const end = p + bytes.size();
  while (p != end) {
    const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* const lineEnd = newline ? newline : end;
    // One byte past the limit is kept: it may be the CR of a CR LF.
    const std::size_t room = kMaxExportLineBytes + 1 - line_.size();
    const std::size_t run = static_cast<std::size_t>(lineEnd - p);
    line_.append(p, std::min(run, room));
    lineTooLong_ = lineTooLong_ || run > room;
    p = lineEnd;
    if (newline) {
      ++p;
      EndLine();
    }
  }
}

void FrameExportReader::EndLine() {
  const std::uint64_t number = ++export_.lines;
  std::string_view line = line_;
  // Only the export's first line may start with the byte order mark.
  if (number == 1 && line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
  // A line that was cut short keeps its last byte, since that byte is not the line's real end.
  if (!lineTooLong_ && line.ends_with('\r')) line.remove_suffix(1);
  const bool tooLong = lineTooLong_ || line.size() > kMaxExportLineBytes;

  ExportLine parsed;
  if (openQuoteNumber_ != 0 && !tooLong) {
    // The pending line and this one are joined with the LF that split them and parsed as one,
    // never as a header; a frame from them is kept under the first line's number.
    parsed = ParseExportLine(openQuote_ + "\n" + std::string(line), false);
    if (parsed.kind == ExportLine::Kind::Frame) {
      const std::uint64_t first = openQuoteNumber_;
      openQuoteNumber_ = 0;
      openQuote_.clear();
      line_.clear();
      Keep(first, std::move(parsed));
      return;
    }
  }
  // Otherwise the pending line is kept as a bad line of its own before this one is judged.
  DropOpenQuote();
  if (tooLong) {
    parsed.kind = ExportLine::Kind::Bad;
    parsed.problem = LineProblem::TooLong;
  } else {
    parsed = ParseExportLine(line, !contentSeen_);
    // A new unclosed quote is held back, not kept, so that the next line may still close it.
    if (parsed.kind == ExportLine::Kind::Bad && parsed.problem == LineProblem::UnclosedQuote) {
      openQuote_ = line;
      openQuoteNumber_ = number;
    }
  }
  line_.clear();
  lineTooLong_ = false;
  if (openQuoteNumber_ == 0) Keep(number, std::move(parsed));
}

void FrameExportReader::Keep(std::uint64_t number, ExportLine&& parsed) {
  switch (parsed.kind) {
    case ExportLine::Kind::Blank:
      // Blank lines leave contentSeen_ alone, so a header may still follow them.
      return;
    case ExportLine::Kind::Header:
      export_.headerSkipped = true;
      break;
    case ExportLine::Kind::Frame:
      export_.frames.push_back(std::move(parsed.frame));
      break;
    case ExportLine::Kind::Bad:
      export_.CountBad(number, parsed.problem);
      break;
  }
  contentSeen_ = true;
}

// The open quote's line was not closed by the next: a bad line of its own.
void FrameExportReader::DropOpenQuote() {
  if (openQuoteNumber_ == 0) return;
  ExportLine bad;
  bad.kind = ExportLine::Kind::Bad;
  bad.problem = LineProblem::UnclosedQuote;
  Keep(std::exchange(openQuoteNumber_, 0), std::move(bad));
  openQuote_.clear();
}

FrameExport FrameExportReader::FinishReading() {
  if (!line_.empty() || lineTooLong_) EndLine();
  DropOpenQuote();
  FrameExport done = std::move(export_);
  *this = FrameExportReader{};
  return done;
}

FrameExport FrameExportReader::Finish(std::int64_t mergeWindowMs) {
  FrameExport done = FinishReading();
  done.duplicates = SortAndMerge(done.frames, mergeWindowMs);
  return done;
}

FrameExport ReadFrameExport(std::string_view text, std::int64_t mergeWindowMs) {
  FrameExportReader reader;
  reader.Feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return reader.Finish(mergeWindowMs);
}

std::optional<bool> LooksLikeApiJson(std::string_view start) {
  if (start.starts_with(kUtf8ByteOrderMark)) start.remove_prefix(kUtf8ByteOrderMark.size());
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  return start[first] == '[' || start[first] == '{';
}

}  // namespace kvt
