#pragma once
// The mission window's passes: one row per pass of the archive (start UTC,
// duration, records, the satellite's highest elevation and its azimuths at
// rise and set, stations) with a red or yellow mark where a channel's
// smallest or largest value in the pass crossed a limit. The stations are
// read from the archive only for the rows shown; the sky is worked out when
// a pass comes or changes, or the sky does, not when a row is painted.

#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "limits/channel_limits.h"
#include "archive/pass_index.h"
#include "orbit/pass_finder.h"
#include "ui/mission/mission_sky.h"

namespace kvt::ui {

class PassListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    StartColumn,
    DurationColumn,
    RecordsColumn,
    MaxElevationColumn,
    RiseAzimuthColumn,
    SetAzimuthColumn,
    StationsColumn,
    ColumnCount
  };

  explicit PassListModel(QObject* parent = nullptr);

  // Reads what is new (null: no archive; the list empties). An empty message when it went well.
  QString Refresh(ArchiveStore* store);
  void SetLimits(const Limits& limits);
  // The place and element sets the sky columns come from (blank while either is unknown).
  void SetSky(const MissionSky& sky);
  // The satellite's pass over the station during the pass of `row`; none without a sky, or when it was not overhead.
  const std::optional<orbit::Pass>& SkyOf(int row) const { return skyPasses_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const BucketStats& Pass(int row) const { return index_.Passes()[static_cast<std::size_t>(row)]; }
  // [first record, last record + 1 ms) of the pass.
  TimeRange RangeOf(int row) const;
  // The row of the pass that holds the time `ms`; -1 when none does.
  int RowHolding(std::int64_t ms) const;
  // The mission's span: from the first pass's start to the last one's end; none without passes.
  std::optional<TimeRange> Mission() const;
  // The worst limit a value of the pass crossed, with a text naming it; none when none.
  std::optional<LimitLevel> MarkOf(int row, QString* text = nullptr) const;

 private:
  // The sky of rows [from, to).
  void WorkOutSky(int from, int to);

  ArchiveStore* store_ = nullptr;
  PassIndex index_;
  Limits limits_{};
  mutable std::vector<std::optional<QString>> stations_;  // read when first shown
  MissionSky sky_;
  std::vector<std::optional<orbit::Pass>> skyPasses_;  // per row
};

}  // namespace kvt::ui
