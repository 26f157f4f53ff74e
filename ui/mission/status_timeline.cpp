/*
 * Draws one row per status bit over a time axis set by SetAxis, one column per pixel. SetAxis and
 * SetSamples each store their part and call Recount, in either order. Recount sorts every sample
 * into the column its time falls in, OR-ing its bits into any and AND-ing them into all, then
 * schedules a repaint. paintEvent labels the rows, then shows message_ in place of the cells when
 * it is set, and otherwise asks CellAt for every row and column.
 */
#include "ui/mission/status_timeline.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "decoder/channels.h"

namespace kvt::ui {
namespace {

// One row per bit of the 16-bit status word.
constexpr int kRows = 16;
const QColor kSetInAll(0, 110, 50);
const QColor kSetInSome(120, 200, 140);
const QColor kClear(232, 236, 240);

// Bit of the 16-bit status word shown in `row`.
int BitOfRow(int row) { return row < 8 ? 7 - row : 8 + 15 - row; }

}  // namespace

StatusTimeline::StatusTimeline(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(tr("Status bits: dark where set in every record of that time, light where set in some"));
}

QString StatusTimeline::RowName(int row) {
  // Rows 0–7 name the low byte and rows 8–15 the high one: row 3 gives "1.4 …" and row 10 gives
  // "2.5 …", the status number and then its bit counting down from 7.
  const std::string_view name = row < 8 ? StatusLowBitNames[row] : StatusHighBitNames[row - 8];
  return QStringLiteral("%1.%2 %3")
      .arg(row < 8 ? 1 : 2)
      .arg(7 - row % 8)
      .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

int StatusTimeline::RowHeight() const { return fontMetrics().height(); }

int StatusTimeline::LabelWidth() const {
  int widest = 0;
  for (int row = 0; row < kRows; ++row) widest = std::max(widest, fontMetrics().horizontalAdvance(RowName(row)));
  return widest + 8;
}

QSize StatusTimeline::sizeHint() const { return {400, RowHeight() * kRows + 4}; }

void StatusTimeline::SetAxis(int left, int width, double fromSeconds, double toSeconds) {
  left_ = left;
  // A negative width counts as none, so columns_ never gets a negative size.
  width_ = std::max(width, 0);
  from_ = fromSeconds;
  to_ = toSeconds;
  Recount();
}

void StatusTimeline::SetSamples(std::vector<StatusSample> samples, const QString& message) {
  samples_ = std::move(samples);
  message_ = message;
  Recount();
}

void StatusTimeline::Recount() {
  // Every column starts with no bits in any, all bits in all and no records, so the ANDs below can
  // only narrow all.
  columns_.assign(static_cast<std::size_t>(width_), Column{});
  const double span = to_ - from_;
  if (span > 0 && width_ > 0) {
    for (const StatusSample& sample : samples_) {
      // For from 100 s, to 200 s and a width of 400, a sample at 150000 ms lands at x = 200.
      const double x = (static_cast<double>(sample.timeMs) / 1000.0 - from_) / span * width_;
      // Samples outside [from, to) are dropped; an x equal to width would index past the end.
      if (x < 0 || x >= width_) continue;
      Column& column = columns_[static_cast<std::size_t>(x)];
      column.any |= sample.bits;
      column.all &= sample.bits;
      column.records = true;
    }
  }
  update();
}

StatusTimeline::Cell StatusTimeline::CellAt(int row, int column) const {
  if (column < 0 || column >= width_) return Cell::NoRecord;
  const Column& at = columns_[static_cast<std::size_t>(column)];
  if (!at.records) return Cell::NoRecord;
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << BitOfRow(row));
  // All is tested first, since a bit set in all of a column's records is also set in any.
  if (at.all & bit) return Cell::SetInAll;
  if (at.any & bit) return Cell::SetInSome;
  return Cell::Clear;
}

void StatusTimeline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int rowHeight = RowHeight();
  const int labelRight = std::max(left_ - 6, 0);
  for (int row = 0; row < kRows; ++row) {
    const QRect label(0, row * rowHeight, labelRight, rowHeight);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, RowName(row));
  }
  if (!message_.isEmpty()) {
    painter.drawText(QRect(left_, 0, width_, rowHeight * kRows), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  for (int row = 0; row < kRows; ++row) {
    const int top = row * rowHeight + 1;
    painter.fillRect(left_, top, width_, rowHeight - 2, kClear.lighter(104));
    for (int column = 0; column < width_; ++column) {
      const Cell cell = CellAt(row, column);
      if (cell == Cell::NoRecord) continue;
      const QColor colour = cell == Cell::SetInAll ? kSetInAll : cell == Cell::SetInSome ? kSetInSome : kClear.darker(115);
      // Set bits fill the row; a clear bit is a thin line, so records show where nothing is set.
      if (cell == Cell::Clear) painter.fillRect(left_ + column, top + rowHeight / 2 - 1, 1, 1, colour);
      else painter.fillRect(left_ + column, top, 1, rowHeight - 2, colour);
    }
  }
}

}  // namespace kvt::ui
