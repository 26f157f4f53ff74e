/*
 * Backs the pass list's table, one row per pass of a PassIndex read a bit at a time from an
 * ArchiveStore. Refresh reads what is new and turns the index's first changed position into a
 * reset, a dataChanged range or inserted rows, working out the sky passes of the changed rows
 * only. SetSky works out the sky of every row, and SetLimits asks the views to repaint the start
 * column's mark. data formats the cells from each pass's stats, reads a row's stations from the
 * store the first time it is shown and keeps them, and takes the limit mark and its tool tip from
 * MarkOf.
 */
#include "ui/mission/pass_list_model.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "decoder/channels.h"
#include "ui/mission/trend_charts.h"

namespace kvt::ui {
namespace {

QString DurationText(std::int64_t ms) {
  // Rounded to the nearest second: 1499 ms is 1 s, 1500 ms is 2 s.
  const std::int64_t seconds = (ms + 500) / 1000;
  if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  // From 100 hours on, the text shows days and hours: 360000 s shows "4d 4h". Below that it shows
  // h:mm:ss, with up to two digits of hours.
  if (seconds >= 100 * 3600) return QStringLiteral("%1d %2h").arg(seconds / 86400).arg(seconds / 3600 % 24);  // fits the column
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Whole degrees: the sky of a pass is read at a glance, not measured.
QPixmap Mark(const QColor& colour) {
  // A 12-pixel square of the limit's colour, used as the start cell's decoration.
  QPixmap mark(12, 12);
  mark.fill(colour);
  return mark;
}

}  // namespace

PassListModel::PassListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString PassListModel::Refresh(ArchiveStore* store) {
  // A new store or none empties every row first; with none, nothing is read and the message is
  // empty.
  if (store != store_ || !store) {
    beginResetModel();
    store_ = store;
    index_ = PassIndex();
    stations_.clear();
    skyPasses_.clear();
    endResetModel();
    if (!store) return {};
  }
  const int before = rowCount();
  std::size_t firstChanged = 0;
  // firstChanged receives the position of the first pass the read changed; an error is returned
  // before any row signal is sent.
  const std::string error = index_.Refresh(*store_, &firstChanged);
  if (!error.empty()) return QString::fromStdString(error);
  const int after = static_cast<int>(index_.Passes().size());
  const int changed = static_cast<int>(firstChanged);
  // Sized before any row signal, so SkyOf holds an entry for each row by the time a view asks.
  skyPasses_.resize(static_cast<std::size_t>(after));
  // Clamped, so a first change at 10 with only 8 passes works out nothing.
  WorkOutSky(std::min(changed, after), after);
  if (after < before) {  // read again whole, fewer passes (records merged two): start over
    beginResetModel();
    stations_.assign(static_cast<std::size_t>(after), std::nullopt);
    endResetModel();
    return {};
  }
  // Rows that existed before and changed drop their cached stations so they are read again, then
  // are reported changed.
  for (int row = changed; row < before; ++row) stations_[static_cast<std::size_t>(row)].reset();
  if (changed < before) emit dataChanged(index(changed, 0), index(before - 1, ColumnCount - 1));
  // Rows past the old count are inserted, with unset station entries.
  if (after > before) {
    beginInsertRows({}, before, after - 1);
    stations_.resize(static_cast<std::size_t>(after));
    endInsertRows();
  }
  return {};
}

void PassListModel::SetSky(const MissionSky& sky) {
  sky_ = sky;
  // Every row's sky is worked out again, but only the three sky columns are reported changed.
  WorkOutSky(0, rowCount());
  if (rowCount() > 0) emit dataChanged(index(0, MaxElevationColumn), index(rowCount() - 1, SetAzimuthColumn));
}

void PassListModel::WorkOutSky(int from, int to) {
  // Cleared first, so with an unknown sky no row keeps the sky it had before.
  for (int row = from; row < to; ++row) skyPasses_[static_cast<std::size_t>(row)].reset();
  if (!sky_.Known() || from >= to) return;
  const orbit::PassFinder finder(*sky_.history, *sky_.place);
  for (int row = from; row < to; ++row) {
    // A reception may start a little before the rise: the pass that had not set by its first record.
    const BucketStats& pass = Pass(row);
    skyPasses_[static_cast<std::size_t>(row)] = finder.Next(orbit::FromMilliseconds(pass.firstMs), orbit::FromMilliseconds(pass.lastMs) + 1);
  }
}

void PassListModel::SetLimits(const Limits& limits) {
  limits_ = limits;
  // Only the start column is reported, because the limit mark and its tool tip live there.
  if (rowCount() > 0) emit dataChanged(index(0, StartColumn), index(rowCount() - 1, StartColumn));
}

int PassListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(index_.Passes().size());
}

int PassListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

TimeRange PassListModel::RangeOf(int row) const {
  const BucketStats& pass = Pass(row);
  // The end is one past the last record, so a pass of one record spans 1 ms.
  return {pass.firstMs, pass.lastMs + 1};
}

int PassListModel::RowHolding(std::int64_t ms) const {
  const std::vector<BucketStats>& passes = index_.Passes();
  // Passes must be sorted by start. For passes [100, 200] and [300, 400]: 250 finds the first
  // pass, whose end 200 falls short, so -1; 200 gives row 0.
  const auto after = std::ranges::upper_bound(passes, ms, {}, &BucketStats::firstMs);
  if (after == passes.begin() || std::prev(after)->lastMs < ms) return -1;
  return static_cast<int>(std::prev(after) - passes.begin());
}

std::optional<TimeRange> PassListModel::Mission() const {
  if (index_.Passes().empty()) return std::nullopt;
  return TimeRange{index_.Passes().front().firstMs, index_.Passes().back().lastMs + 1};
}

std::optional<LimitLevel> PassListModel::MarkOf(int row, QString* text) const {
  const BucketStats& pass = Pass(row);
  std::optional<LimitLevel> worst;
  QStringList crossings;
  for (int c = 0; c < kChannelCount; ++c) {
    // Both the smallest and largest value of each channel are checked. A red crossing always
    // replaces the worst level, while a yellow one is kept only when none came before, so red wins
    // whichever comes first.
    for (const double value : {pass.Min(c), pass.Max(c)}) {
      const std::optional<LimitCrossing> crossing = CheckLimits(limits_[c], value);
      if (!crossing) continue;
      if (!worst || crossing->level == LimitLevel::Red) worst = crossing->level;
      // One line per crossing, so a channel whose smallest and largest value both cross adds two
      // lines.
      crossings << tr("%1: %2 beyond the %3 limit %4")
                       .arg(TrendCharts::ChannelLabel(c), QLocale().toString(value),
                            crossing->level == LimitLevel::Red ? tr("red") : tr("yellow"),
                            QLocale().toString(crossing->limit));
    }
  }
  if (text) *text = crossings.join(QLatin1Char('\n'));
  return worst;
}

QVariant PassListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const BucketStats& pass = Pass(row);
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case StartColumn:
        return QDateTime::fromMSecsSinceEpoch(pass.firstMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      case DurationColumn: return DurationText(pass.lastMs - pass.firstMs);
      case RecordsColumn: return QLocale().toString(static_cast<qulonglong>(pass.count));
      case MaxElevationColumn:
      case RiseAzimuthColumn:
      case SetAzimuthColumn: {
        const std::optional<orbit::Pass>& sky = SkyOf(row);
        if (!sky) return QString();
        const int column = index.column();
        return DegreesText(column == MaxElevationColumn ? sky->maxElevationDeg
                       : column == RiseAzimuthColumn ? sky->aosAzimuthDeg
                                                     : sky->losAzimuthDeg);
      }
      case StationsColumn: {
        // stations_ is mutable so that the const data() can fill it; a row is read from the store
        // once, until Refresh clears it. Without a store, nothing is cached and the cell stays
        // blank.
        std::optional<QString>& stations = stations_[static_cast<std::size_t>(row)];
        if (!stations && store_) {
          std::vector<std::string> names;
          store_->StationsIn(RangeOf(row), names);
          QStringList list;
          for (const std::string& name : names) list << QString::fromStdString(name);
          stations = list.join(QStringLiteral(", "));
        }
        return stations.value_or(QString());
      }
      default: return {};
    }
  }
  // Only the start column carries the mark and its text, and only for passes that crossed a limit.
  if (index.column() == StartColumn && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
    QString text;
    const std::optional<LimitLevel> mark = MarkOf(row, &text);
    if (!mark) return {};
    if (role == Qt::ToolTipRole) return text;
    return Mark(*mark == LimitLevel::Red ? QColor(220, 0, 0) : QColor(240, 190, 0));
  }
  // Numbers are right-aligned; the start and station columns keep the default alignment.
  if (role == Qt::TextAlignmentRole && index.column() != StartColumn && index.column() != StationsColumn)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  // The explanation is the same for all three sky columns.
  if (role == Qt::ToolTipRole && section >= MaxElevationColumn && section <= SetAzimuthColumn) {
    return tr("The satellite's highest elevation over the station and its azimuths at rise and set, from the "
              "archive's element sets and the station's position (Settings → Share Frames); blank when either is "
              "unknown or the satellite was not over the station");
  }
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case StartColumn: return tr("Start (UTC)");
    case DurationColumn: return tr("Duration");
    case RecordsColumn: return tr("Records");
    case MaxElevationColumn: return tr("Max el.");
    case RiseAzimuthColumn: return tr("Rise az.");
    case SetAzimuthColumn: return tr("Set az.");
    case StationsColumn: return tr("Stations");
    default: return {};
  }
}

}  // namespace kvt::ui
