/*
 * Reads an export from an ExportSource and hands each frame to a keeper, choosing the reader by
 * the first byte that is not blank. The JSON reader pulls the buffered start and then further
 * pieces through a ByteSupply. The line reader is fed pieces and its frames are taken after each.
 * Both send frames through `take`, which counts observers and passes nothing more once the keeper
 * returns false.
 */
#include "import/export_reading.h"

#include <set>
#include <string>

#include "import/api_export.h"

namespace kvt {
namespace {

// The distinct observers, up to kMaxStationsCounted.
class StationCount {
 public:
  void Add(const std::string& observer) {
    // Insertion stops once the set holds more than kMaxStationsCounted names, so a count of
    // kMaxStationsCounted + 1 means more than that.
    if (!observer.empty() && names_.size() <= kMaxStationsCounted) names_.insert(observer);
  }
  std::uint64_t Count() const { return names_.size(); }

 private:
  std::set<std::string> names_;
};

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ExportReading ReadExport(ExportSource& source, const FrameKeeper& keep) {
  ExportReading read;
  StationCount stations;
  const auto take = [&](ExportFrame&& frame) {
    if (read.keeperStopped) return;
    stations.Add(frame.observer);
    read.keeperStopped = !keep(std::move(frame));
  };

  // Up to the first byte that is not blank.
  std::string start;
  std::span<const std::uint8_t> piece;
  std::optional<bool> json;
  // If the source ends before a byte that is not blank, json stays empty and the line reader gets
  // what there is, reading nothing more.
  while (!json) {
    piece = source.Read();
    if (piece.empty()) break;
    start.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    json = LooksLikeApiJson(start);
  }
  if (json.value_or(false)) {
    bool startGiven = false;
    const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
      if (!startGiven) {
        startGiven = true;
        return BytesOf(start);
      }
      // Once the keeper stops, the empty piece ends the JSON reading.
      return read.keeperStopped ? std::span<const std::uint8_t>{} : source.Read();
    };
    read.contents = ReadApiExport(supply, take);
  } else {
    FrameExportReader reader;
    const auto feed = [&](std::span<const std::uint8_t> bytes) {
      reader.Feed(bytes);
      for (ExportFrame& frame : reader.TakeFrames()) take(std::move(frame));
    };
    feed(BytesOf(start));
    std::string().swap(start);
    while (json.has_value() && !read.keeperStopped && !(piece = source.Read()).empty()) feed(piece);
    read.contents = reader.FinishReading();
    // FinishReading may hold a last line without a line end, whose frames still go through `take`.
    for (ExportFrame& frame : read.contents.frames) take(std::move(frame));
    read.contents.frames.clear();
  }
  read.contents.stations = stations.Count();
  if (!read.keeperStopped && source.Failure()) read.failure = source.Failure();
  return read;
}

}  // namespace kvt
