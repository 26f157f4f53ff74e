/*
 * Fills a TrendData from an archive for one column grid, then answers questions about what it
 * holds. Read asks the store for per-column sums first. When their counts add up to no more than
 * the columns, it drops the sums and reads the records instead; it may also read status bits.
 * Extremes, NearestAt and HoverText work only from the held records or columns. LookUpStations
 * adds a column's stations on demand, and these are kept until the next Read clears them.
 */
#include "ui/mission/trend_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "decoder/channels.h"
#include "ui/mission/channel_text.h"

namespace kvt::ui {
namespace {

std::uint16_t StatusBits(const Payload& payload) {
  // The shift binds tighter than the |, so the high byte lands in bits 8–15 above the low byte.
  return static_cast<std::uint16_t>(payload[kStatusLowIndex] | payload[kStatusHighIndex] << 8);
}

QString TimeText(std::int64_t ms) {
  // The time is read as UTC and shown to the second; the milliseconds are dropped.
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString StationsText(const std::vector<std::string>& stations) {
  QStringList names;
  for (const std::string& station : stations) names << QString::fromStdString(station);
  return names.join(QStringLiteral(", "));
}

QString Tr(const char* text) { return QCoreApplication::translate("kvt::ui::TrendData", text); }

}  // namespace

ColumnGrid GridOver(double fromSeconds, double toSeconds, int columns, bool status) {
  ColumnGrid grid;
  // At least one column, so ColumnMs never divides by zero.
  grid.columns = std::max(columns, 1);
  grid.status = status;
  grid.fromMs = static_cast<std::int64_t>(std::floor(fromSeconds * 1000));
  // The start is floored and the end ceiled to whole milliseconds; the extra millisecond puts the
  // inclusive end inside the half-open range. For example, 10.0004 to 10.0015 s gives fromMs 10000
  // and toMs 10003; toMs stays above fromMs even when the ends are reversed.
  grid.toMs = std::max(static_cast<std::int64_t>(std::ceil(toSeconds * 1000)) + 1, grid.fromMs + 1);
  return grid;
}

void TrendData::Clear() {
  exact_ = false;
  records_.clear();
  columns_.clear();
  status_.clear();
  statusMessage_.clear();
  error_.clear();
  columnStations_.clear();
}

void TrendData::Read(ArchiveStore* store, const ColumnGrid& grid) {
  // A null store always falls through, clears and takes the new grid.
  if (store && held_ && grid == grid_) return;
  Clear();
  grid_ = grid;
  // Nothing read is nothing held: the next Read with an archive reads.
  held_ = store != nullptr;
  if (!store) return;
  ++reads_;
  const TimeRange range{grid.fromMs, grid.toMs};
  const std::int64_t columnMs = grid.ColumnMs();
  // The sums first: their counts add up to the range's records, so no count of its own is read.
  // Where the records fit the columns, they are read instead.
  std::uint64_t count = 0;
  std::string error = store->ForEachSpan(range, grid.columns, [&](const BucketStats& sums) {
    // A span goes to the column its first time falls in, clamped to the grid. With fromMs 0, 50 ms
    // columns and four columns, a span starting at 120 ms goes to column 2.
    const auto index = static_cast<int>(std::clamp<std::int64_t>((sums.firstMs - grid.fromMs) / columnMs, 0, grid.columns - 1));
    columns_.push_back({index, sums});
    count += sums.count;
    return true;
  });
  // A failed sums read is never exact; the error handling below then clears the sums gathered so
  // far. With 800 columns and 600 records, the records replace the sums.
  exact_ = error.empty() && count <= static_cast<std::uint64_t>(grid.columns);
  if (exact_) {
    columns_.clear();
    error = store->ForEachRecord(range, false, [&](const ArchivedRecord& record) {
      records_.push_back(record);
      return true;
    });
  }
  // Status bits live in the records alone: read them where the range is small enough.
  if (error.empty() && grid.status) {
    if (exact_) {
      // In exact mode the records already held give the samples without a second read.
      for (const ArchivedRecord& record : records_) status_.push_back({*record.timeMs, StatusBits(record.payload)});
    } else if (count <= kStatusRecordLimit) {
      error = store->ForEachRecord(range, false, [&](const ArchivedRecord& record) {
        status_.push_back({*record.timeMs, StatusBits(record.payload)});
        return true;
      });
    } else {
      statusMessage_ = Tr("Zoom in to see the status bits: %1 records shown, at most %2 are read for them.")
                           .arg(QLocale().toString(static_cast<qulonglong>(count)),
                                QLocale().toString(static_cast<qulonglong>(kStatusRecordLimit)));
    }
  }
  // Any error, from sums, records or status, leaves only the error text. held_ stays set, so the
  // same grid is not read again until Forget.
  if (!error.empty()) {
    Clear();
    error_ = QString::fromStdString(error);
  }
}

std::pair<double, double> TrendData::Extremes(int channel) const {
  // Starting from the infinities, an empty TrendData returns them unchanged; only one of the two
  // lists is filled at a time.
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  for (const ArchivedRecord& record : records_) {
    const double value = ChannelValue(channel, record.payload[PayloadIndexOf(channel)]);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  for (const Column& column : columns_) {
    lowest = std::min(lowest, column.sums.Min(channel));
    highest = std::max(highest, column.sums.Max(channel));
  }
  return {lowest, highest};
}

double TrendData::ColumnOfMs(std::int64_t ms) const {
  // A fractional column place: with fromMs 1000 and 50 ms columns, 1075 ms gives 1.5.
  return static_cast<double>(ms - grid_.fromMs) / static_cast<double>(grid_.ColumnMs());
}

int TrendData::NearestAt(double column, double reach) const {
  const int count = Count();
  if (count == 0) return -1;
  // Both lists are in time order: the first at or after the column, and the one before it.
  auto placeOf = [&](int i) {
    return exact_ ? ColumnOfMs(*records_[static_cast<std::size_t>(i)].timeMs)
                  : columns_[static_cast<std::size_t>(i)].index + 0.5;
  };
  int low = 0;
  int high = count;
  // Binary search for the first item at or after `column`.
  while (low < high) {
    const int middle = (low + high) / 2;
    if (placeOf(middle) < column) low = middle + 1;
    else high = middle;
  }
  int best = -1;
  double bestDistance = reach;
  // Only the neighbours on either side can be nearest. With <=, a tie goes to the later one, and
  // nothing within `reach` leaves -1.
  for (const int i : {low - 1, low}) {
    if (i < 0 || i >= count) continue;
    const double distance = std::abs(placeOf(i) - column);
    if (distance <= bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

QString TrendData::HoverText(int index, int channel) const {
  if (index < 0 || index >= Count()) return {};
  const int c = channel;
  if (exact_) {
    const ArchivedRecord& record = records_[static_cast<std::size_t>(index)];
    return Tr("%1 UTC\n%2: %3\nheard by %4")
        .arg(TimeText(*record.timeMs), ChannelName(c), ValueText(c, ChannelValue(c, record.payload[PayloadIndexOf(c)])),
             StationsText(record.stations));
  }
  const Column& column = columns_[static_cast<std::size_t>(index)];
  const BucketStats& sums = column.sums;
  QString text = Tr("%1 to %2 UTC\n%3: min %4, mean %5, max %6\n%7 records")
                     .arg(TimeText(sums.firstMs), TimeText(sums.lastMs), ChannelName(c), ValueText(c, sums.Min(c)),
                          ValueText(c, sums.Mean(c)), ValueText(c, sums.Max(c)),
                          QLocale().toString(static_cast<qulonglong>(sums.count)));
  // Present only once LookUpStations has succeeded for this column.
  if (const auto found = columnStations_.find(column.index); found != columnStations_.end()) {
    text += Tr(", heard by %1").arg(StationsText(found->second));
  }
  return text;
}

void TrendData::LookUpStations(ArchiveStore* store, int index) {
  // Only columns need a lookup, since records carry their own stations.
  if (!store || exact_ || index < 0 || index >= Count()) return;
  const Column& column = columns_[static_cast<std::size_t>(index)];
  if (columnStations_.count(column.index) > 0) return;
  std::vector<std::string> stations;
  // Counted even when the lookup then fails.
  ++stationLookups_;
  // The span's last time is inclusive, hence the +1. A failed lookup stores nothing, so a later
  // hover tries again.
  if (store->StationsIn({column.sums.firstMs, column.sums.lastMs + 1}, stations).empty()) {
    columnStations_[column.index] = std::move(stations);
  }
}

}  // namespace kvt::ui
