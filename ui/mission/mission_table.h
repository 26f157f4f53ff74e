#pragma once
// The record table of the mission view: every record of a range of the
// archive (a pass, a from/to range, the whole mission), sortable by any
// column, filtered by a text and "crossing a limit only", values beyond a
// limit marked; the selected rows copied (Ctrl+C: tab-separated text and
// CSV) or exported as CSV.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_store.h"
#include "limits/channel_limits.h"

class QCheckBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTableView;
class QTimer;

namespace kvt::ui {

class RecordTableModel;

class MissionTable : public QWidget {
  Q_OBJECT

 public:
  // The records of the archive at `archivePath` (read on connections of the
  // table's own), the whole mission at first. Values with `decimalMark` ("" for the program's).
  MissionTable(const std::string& archivePath, const kvt::Limits& limits, QWidget* parent = nullptr,
               std::string decimalMark = {});
  MissionTable(kvt::ArchiveStore& store, const kvt::Limits& limits, QWidget* parent = nullptr)
      : MissionTable(store.Path(), limits, parent) {}
  ~MissionTable() override;

  // The most rows Ctrl+C puts on the clipboard; more are exported to a file.
  static constexpr std::uint64_t kMostClipboardRows = 100'000;

  RecordTableModel* Model() const { return model_; }
  QTableView* View() const { return view_; }
  // The scroll bar over the whole listing, shown when it is longer than the model's slice.
  QScrollBar* RowBar() const { return rowBar_; }
  // The listing row at the top of the table.
  std::uint64_t TopRow() const;
  QLineEdit* FilterBox() const { return filterBox_; }
  QCheckBox* CrossingOnlyBox() const { return crossingOnly_; }
  // "12,345 records", or what the table is doing.
  QString CountText() const;
  // Which range the table lists: "The whole mission", "2026-12-01 12:00:00 to 12:33:15 UTC".
  QString RangeText() const;

  bool HasSelection() const;
  // The selected rows as CSV: the header line, then one line per row in the
  // table's order, the columns and texts of the table, RFC 4180 quoting, CR LF.
  // Null and a message in `error` for more than kMostClipboardRows.
  QString SelectionCsv(QString* error = nullptr) const;
  // How many rows are selected.
  std::uint64_t SelectedRowCount() const;
  // How an export goes: called with the rows written so far of all, every
  // few hundred rows; false stops it, and nothing is written.
  using ExportProgress = std::function<bool(std::uint64_t written, std::uint64_t rows)>;
  // The same into a file, row page by row page: written beside it first and
  // renamed over it when whole. An empty message when it went well or was
  // stopped. New records and limits that come meanwhile (a progress shown
  // lets the window's events run) wait until the export is over.
  QString ExportSelection(const QString& path, const ExportProgress& progress = {});

 public slots:
  // Lists the records of `range`; where it only reaches further (a pass being
  // received), the rows listed keep their place and selection.
  void ShowRange(const kvt::TimeRange& range);
  // New records in the archive: the table follows them, keeping the scroll
  // place and the selection (at the bottom, it stays at the bottom).
  void ArchiveChanged();
  void SetLimits(const kvt::Limits& limits);
  // Ctrl+C: the selected rows to the clipboard, tab-separated as its text
  // (what spreadsheets paste into columns) and as CSV (text/csv) beside it.
  void CopySelection();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFilter();
  void ShowCount();
  // The header's cells, then each selected row's in the table's order, with
  // the rows visited so far; `visit` returns false to stop.
  QString ForEachSelectedLine(const std::function<bool(const QStringList&, std::uint64_t)>& visit) const;
  // The selection as CSV in chunks, each with the rows written up to its end; `write` returns false to stop.
  QString WriteSelection(const std::function<bool(const QByteArray&, std::uint64_t)>& write) const;
  // Why the selection cannot go to the clipboard (too many rows), or empty.
  QString TooManyToCopy() const;
  // The selected rows of the listing, as sorted separate [first, last] runs.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> SelectedRuns() const;
  // Long listings: the row bar and the table's own scroll bar follow each other.
  void ScrollTo(std::uint64_t top);
  void OnTableScrolled(int value);
  void UpdateRowBar();
  void SelectAll();
  void Reselect(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs);
  int VisibleRows() const;
  std::string archivePath_;
  RecordTableModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* filterBox_ = nullptr;
  QCheckBox* crossingOnly_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QLabel* rangeLabel_ = nullptr;
  QTimer* filterDelay_ = nullptr;
  QString busyText_;
  QString message_;  // of the last copy that failed
  bool atBottom_ = false;
  QScrollBar* rowBar_ = nullptr;
  bool syncing_ = false;      // the scroll bars are being set to each other
  bool allSelected_ = false;  // Ctrl+A: every row of the listing, not only the slice's
  bool selecting_ = false;    // the selection is being set by the table itself
  // While an export runs: what came meanwhile, done when it is over.
  bool exporting_ = false;
  bool archiveChangedMeanwhile_ = false;
  std::optional<Limits> limitsMeanwhile_;
  std::optional<TimeRange> rangeMeanwhile_;
  // Selected rows the slice has moved away from (a plain click forgets them; Ctrl or Shift adds to them).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> outside_;
};

}  // namespace kvt::ui
