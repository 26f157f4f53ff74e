#include "import/frame_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>

#include "base/unique_fd.h"

namespace kvt {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Keeps each frame once among a run of frames of the same time, the first of
// them where it stood.
std::uint64_t DropDuplicates(std::vector<ExportFrame>& frames) {
  std::vector<ExportFrame> kept;
  kept.reserve(frames.size());
  std::set<std::vector<std::uint8_t>> sameTime;
  for (ExportFrame& frame : frames) {
    if (kept.empty() || kept.back().receivedMs != frame.receivedMs) sameTime.clear();
    if (sameTime.insert(frame.ax25).second) kept.push_back(std::move(frame));
  }
  const std::uint64_t dropped = frames.size() - kept.size();
  frames = std::move(kept);
  return dropped;
}

}  // namespace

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
      ++export_.badLines;
      if (export_.firstBadLines.size() < kBadLinesNamed) export_.firstBadLines.push_back({number, parsed.problem});
      break;
  }
  contentSeen_ = true;
}

FrameExport FrameExportReader::Finish() {
  if (!line_.empty() || lineTooLong_) EndLine();
  std::stable_sort(export_.frames.begin(), export_.frames.end(),
                   [](const ExportFrame& a, const ExportFrame& b) { return a.receivedMs < b.receivedMs; });
  export_.duplicates = DropDuplicates(export_.frames);
  FrameExport done = std::move(export_);
  *this = FrameExportReader{};
  return done;
}

FrameExport ReadFrameExport(std::string_view text) {
  FrameExportReader reader;
  reader.Feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return reader.Finish();
}

FrameExportFile ReadFrameExportFile(const std::string& path) {
  FrameExportFile file;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    file.failure = LastIoFailure(path, IoOperation::Open);
    return file;
  }
  FrameExportReader reader;
  std::array<std::uint8_t, 64 * 1024> chunk;
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.failure = LastIoFailure(path, IoOperation::Read);
      return file;
    }
    if (n == 0) break;
    reader.Feed({chunk.data(), static_cast<std::size_t>(n)});
  }
  file.contents = reader.Finish();
  return file;
}

}  // namespace kvt
