#pragma once
// The JSON a telemetry database's API gives for a satellite's frames, saved
// to a file: a bare list of items, or a page {"next": ..., "previous": ...,
// "results": [items]} (import/api_item.h reads one item). It is read as a
// stream (the JSON library's SAX interface), so a file of any length takes
// little memory: no single JSON value (a text, a number) may be longer than
// kMaxJsonValueBytes, and lists and objects nest at most kMaxJsonDepth deep.
// Broken JSON ends the reading there; the items before it count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "import/frame_export.h"

namespace kvt {

inline constexpr std::size_t kMaxJsonValueBytes = 64 * 1024;
inline constexpr std::size_t kMaxJsonDepth = 32;

// Gives the export's bytes piece by piece; an empty piece ends them.
using ByteSupply = std::function<std::span<const std::uint8_t>()>;
// Takes each frame read, in the export's order.
using FrameSink = std::function<void(ExportFrame&&)>;

// Reads the JSON from `supply`, handing each item that holds a frame to
// `sink`; what was read and what was not (FrameExport::items set, frames
// empty).
FrameExport ReadApiExport(const ByteSupply& supply, const FrameSink& sink);

// A whole export in memory, its frames sorted and merged.
FrameExport ReadApiExport(std::string_view text, std::int64_t mergeWindowMs = kDefaultMergeWindowMs);

// One answer of the API as a sync reads it: read as an export is, within
// the same bounds, and said what it is: a page, a bare list (paged by a
// Link header), or neither; whole, or broken where.
struct ApiPage {
  enum class Shape { NoPage, List, Page };  // Page: an object with a "results" list
  enum class Next { Missing, Null, Url, NotUrl };
  enum class Break { None, Syntax, CutOff, TooDeep, TooLong };
  Shape shape = Shape::NoPage;
  Next next = Next::Missing;  // the page's "next"
  std::string nextUrl;        // Next::Url: as the page gives it
  Break broken = Break::None;
  std::uint64_t brokenAt = 0;  // Break::Syntax: the byte (from 1) the JSON breaks at
  FrameExport contents;        // the items read and not; frames empty (given to the sink)
};

ApiPage ReadApiPage(std::string_view text, const FrameSink& sink);

}  // namespace kvt
