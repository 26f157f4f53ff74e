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
  if (firstBadLines.size() < kBadLinesNamed) firstBadLines.push_back({number, problem});
}

std::uint64_t SortAndMerge(std::vector<ExportFrame>& frames, std::int64_t mergeWindowMs) {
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
  if (number == 1 && line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
  if (!lineTooLong_ && line.ends_with('\r')) line.remove_suffix(1);

  ExportLine parsed;
  if (lineTooLong_ || line.size() > kMaxExportLineBytes) {
    parsed.kind = ExportLine::Kind::Bad;
    parsed.problem = LineProblem::TooLong;
  } else {
    parsed = ParseExportLine(line, !contentSeen_);
  }
  line_.clear();
  lineTooLong_ = false;

  switch (parsed.kind) {
    case ExportLine::Kind::Blank:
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

FrameExport FrameExportReader::FinishReading() {
  if (!line_.empty() || lineTooLong_) EndLine();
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
