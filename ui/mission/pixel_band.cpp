#include "ui/mission/pixel_band.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kvt::ui {

void PixelBand::Write(QImage& image, const QRect& area, const std::vector<Column>& columns) {
  const QRect inside = area & image.rect();
  if (columns.empty() || inside != area || image.depth() != 32) return;
  const int width = area.width();
  const int height = area.height();
  top_.assign(static_cast<std::size_t>(width), height);
  bottom_.assign(static_cast<std::size_t>(width), Row{-1});
  for (const Column& column : columns) {
    if (column.column < 0 || column.column >= width) continue;
    const auto at = static_cast<std::size_t>(column.column);
    top_[at] = std::min(top_[at], std::clamp(column.top, 0, height - 1));
    bottom_[at] = std::max(bottom_[at], std::clamp(column.bottom, 0, height - 1));
  }
  const qsizetype stride = image.bytesPerLine();
  uchar* pixels = image.bits() + area.top() * stride + area.left() * static_cast<qsizetype>(sizeof(QRgb));

  const Row from = *std::min_element(top_.begin(), top_.end());
  const Row to = *std::max_element(bottom_.begin(), bottom_.end());
  // Going down a column, every pixel lies on another memory page, and the
  // page look-ups would cost most: the band is written across, a row or a
  // strip of rows at a time. Where columns with a band stand side by side
  // (a mission zoomed out) their runs across a row are long and copied in
  // one sweep; where they stand alone or a few together (a month of short
  // passes), a row holds many short runs, and each column is written down
  // within a strip of rows instead.
  if (from <= to) {
    int filled = 0;
    int groups = 0;  // of neighbouring columns with a band
    bool inGroup = false;
    for (const Row top : top_) {
      const bool holds = top < height;
      filled += holds;
      groups += holds && !inGroup;
      inGroup = holds;
    }
    constexpr int kWideGroup = 16;  // columns: a cache line of pixels
    if (filled >= kWideGroup * groups) WriteBandByRows(pixels, stride, height, from, to);
    else WriteBandByStrips(pixels, stride, from, to);
  }
  WriteMean(pixels, stride, width, height, columns);
}

void PixelBand::WriteBandByStrips(uchar* pixels, qsizetype stride, Row from, Row to) const {
  // A strip's pages stay at hand while all its columns are written.
  constexpr Row kStripRows = 32;
  const int width = static_cast<int>(top_.size());
  for (Row stripTop = from; stripTop <= to; stripTop += kStripRows) {
    const Row stripBottom = std::min<Row>(stripTop + kStripRows - 1, to);
    for (int col = 0; col < width; ++col) {
      const Row first = std::max(top_[col], stripTop);
      const Row last = std::min(bottom_[col], stripBottom);
      uchar* at = pixels + first * stride + col * static_cast<qsizetype>(sizeof(QRgb));
      for (Row row = first; row <= last; ++row, at += stride) *reinterpret_cast<QRgb*>(at) = band_;
    }
  }
}

void PixelBand::WriteBandByRows(uchar* pixels, qsizetype stride, int height, Row from, Row to) {
  // The columns whose band holds the row are a set of bits, a column going
  // in at its band's top and out below its bottom; each run of neighbours in
  // the set is copied from a row of the band's colour.
  const int width = static_cast<int>(top_.size());
  constexpr int kBits = 64;
  constexpr int kShortRun = 16;
  bandRow_.assign(static_cast<std::size_t>(width), band_);
  inside_.assign(static_cast<std::size_t>((width + kBits - 1) / kBits), 0);
  // The columns going in or coming out at each row, grouped by row (a count, then a place for each).
  changeStart_.assign(static_cast<std::size_t>(height) + 2, 0);
  for (int col = 0; col < width; ++col) {
    if (top_[col] > bottom_[col]) continue;
    ++changeStart_[static_cast<std::size_t>(top_[col]) + 1];
    ++changeStart_[static_cast<std::size_t>(bottom_[col]) + 2];
  }
  for (std::size_t row = 1; row < changeStart_.size(); ++row) changeStart_[row] += changeStart_[row - 1];
  changeColumn_.resize(static_cast<std::size_t>(changeStart_.back()));
  placed_.assign(changeStart_.begin(), changeStart_.end() - 1);
  for (int col = 0; col < width; ++col) {
    if (top_[col] > bottom_[col]) continue;
    changeColumn_[static_cast<std::size_t>(placed_[static_cast<std::size_t>(top_[col])]++)] = col;
    changeColumn_[static_cast<std::size_t>(placed_[static_cast<std::size_t>(bottom_[col]) + 1]++)] = col;
  }
  for (Row row = from; row <= to; ++row) {
    for (int i = changeStart_[static_cast<std::size_t>(row)]; i < changeStart_[static_cast<std::size_t>(row) + 1]; ++i) {
      const int col = changeColumn_[static_cast<std::size_t>(i)];
      inside_[static_cast<std::size_t>(col / kBits)] ^= std::uint64_t{1} << (col % kBits);
    }
    QRgb* const line = reinterpret_cast<QRgb*>(pixels + row * stride);
    int col = 0;
    while (col < width) {
      // The next column in the set, then the end of its run.
      const std::size_t word = static_cast<std::size_t>(col / kBits);
      const std::uint64_t rest = inside_[word] >> (col % kBits);
      if (rest == 0) {
        col = static_cast<int>(word + 1) * kBits;
        continue;
      }
      col += std::countr_zero(rest);
      int end = col;
      while (end < width) {
        const std::uint64_t ones = inside_[static_cast<std::size_t>(end / kBits)] >> (end % kBits);
        const int run = std::countr_one(ones);
        end += run;
        if (end % kBits != 0 || run == 0) break;
      }
      const int length = std::min(end, width) - col;
      // A short run (a jagged band's edge, a thin band) is cheaper stored pixel by pixel than copied.
      if (length <= kShortRun) std::fill_n(line + col, length, band_);
      else std::memcpy(line + col, bandRow_.data(), static_cast<std::size_t>(length) * sizeof(QRgb));
      col = end;
    }
  }
}


void PixelBand::WriteMean(uchar* pixels, qsizetype stride, int width, int height, const std::vector<Column>& columns) const {
  // The mean line over the band: a mark two pixels high per column, joined
  // to the one before where they are neighbours.
  auto clampRow = [&](int row) { return std::clamp(row, 0, height - 1); };
  auto paint = [&](int col, int from, int to) {
    for (int row = clampRow(std::min(from, to)); row <= clampRow(std::max(from, to)); ++row)
      reinterpret_cast<QRgb*>(pixels + row * stride)[col] = mean_;
  };
  int lastCol = -2;
  int lastRow = 0;
  for (const Column& column : columns) {
    const int col = column.column;
    if (col < 0 || col >= width) continue;
    const int row = std::max(column.mean, 1);
    paint(col, row - 1, row);
    if (col - lastCol <= 2 && col > lastCol) paint(col, lastRow, row);
    lastCol = col;
    lastRow = row;
  }
}

}  // namespace kvt::ui
