// Any bytes as the database's API JSON, fed in pieces of the sizes the
// input's first bytes say: it never crashes or hangs, every frame it keeps
// is one a log can hold, and the counts add up. A broken promise aborts, so
// libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "decoder/station_log.h"
#include "fuzz/fuzz_support.h"
#include "import/api_export.h"

using namespace kvt;
using fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t pieceSize = 1 + (data[0] | (data[1] << 8)) % 4096;
  const std::span<const std::uint8_t> text(data + 2, size - 2);

  std::size_t at = 0;
  const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
    const std::size_t piece = std::min(pieceSize, text.size() - at);
    const auto bytes = text.subspan(at, piece);
    at += piece;
    return bytes;
  };
  std::uint64_t kept = 0;
  const FrameExport contents = ReadApiExport(supply, [&](ExportFrame&& frame) {
    ++kept;
    Expect(!frame.ax25.empty() && frame.ax25.size() <= kMaxImportedFrameBytes, "a frame a log can hold");
    Expect(frame.receivedMs >= static_cast<std::int64_t>(kEarliestReceptionMs) &&
               frame.receivedMs < static_cast<std::int64_t>(kLatestReceptionMs),
           "a time a log can hold");
  });
  Expect(contents.items, "counted as items");
  Expect(kept + contents.badLines <= contents.lines + 1, "each item a frame or a bad item, and one error at most");
  Expect(contents.firstBadLines.size() <= kBadLinesNamed, "at most five bad items named");
  return 0;
}
