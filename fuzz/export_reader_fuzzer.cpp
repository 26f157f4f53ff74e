// Any bytes as a frame export, fed to the reader in pieces of the sizes the
// input's first bytes say: what it reads must not depend on the pieces, and
// every frame it keeps is one a log can hold. A broken promise aborts, so
// libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "decoder/station_log.h"
#include "fuzz/fuzz_support.h"
#include "import/frame_export.h"

using namespace kvt;
using fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes choose the piece sizes (1..64), the rest is the export.
  if (size < 4) return 0;
  const std::span<const std::uint8_t> pieces(data, 4);
  const std::span<const std::uint8_t> text(data + 4, size - 4);

  FrameExportReader reader;
  std::size_t at = 0;
  for (std::size_t i = 0; at < text.size(); ++i) {
    const std::size_t piece = std::min<std::size_t>(1 + pieces[i % 4] % 64, text.size() - at);
    reader.Feed(text.subspan(at, piece));
    at += piece;
  }
  const FrameExport inPieces = reader.Finish();
  const FrameExport whole =
      ReadFrameExport(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));

  Expect(inPieces.frames == whole.frames, "the pieces read as the whole");
  Expect(inPieces.lines == whole.lines && inPieces.badLines == whole.badLines &&
             inPieces.firstBadLines == whole.firstBadLines && inPieces.duplicates == whole.duplicates,
         "the counts do not depend on the pieces");
  Expect(whole.firstBadLines.size() <= kBadLinesNamed, "at most five bad lines named");
  for (std::size_t i = 0; i < whole.frames.size(); ++i) {
    const ExportFrame& frame = whole.frames[i];
    Expect(!frame.ax25.empty() && frame.ax25.size() <= kMaxImportedFrameBytes, "a frame a log can hold");
    Expect(frame.receivedMs >= static_cast<std::int64_t>(kEarliestReceptionMs) &&
               frame.receivedMs < static_cast<std::int64_t>(kLatestReceptionMs),
           "a time a log can hold");
    Expect(i == 0 || whole.frames[i - 1].receivedMs <= frame.receivedMs, "in order of time");
  }
  return 0;
}
