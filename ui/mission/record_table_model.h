#pragma once
// The records of the archive as a table model that reads on demand: the row
// count comes from the archive's listing (RecordListing), and rows are read
// in pages of kPageRows when a view asks for them, the last kCachedPages
// pages kept. Ten million records scroll without being loaded.
//
// A sort or filter other than the plain time order is sorted by SQLite on a
// thread of its own (seconds on millions of records); the model shows the
// previous listing until the new one is ready, then resets. Busy() and
// Progress say so meanwhile.

#include <QAbstractTableModel>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "limits/channel_limits.h"
#include "archive/record_listing.h"
#include "decoder/telemetry_record.h"

namespace kvt::ui {

class RecordTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTimeColumn, kStationsColumn, kFirstChannelColumn, kEdacColumn = kFirstChannelColumn + kChannelCount,
                kStatus1Column, kStatus2Column, kColumnCount };
  static constexpr std::size_t kPageRows = 256;
  static constexpr std::size_t kCachedPages = 16;
  static constexpr int kSliceRows = 100'000;

  // Values are shown with `decimalMark`, as in the main window.
  RecordTableModel(std::string archivePath, std::string decimalMark, QObject* parent = nullptr);
  ~RecordTableModel() override;

  // What is listed; each reads the archive again (the time order at once, others on the sorting thread).
  // A range that only reaches further than the last keeps the rows listed, as Refresh does.
  void SetRange(const kvt::TimeRange& range);
  void SetFilter(const kvt::ListingFilter& filter);
  void SetLimits(const kvt::Limits& limits);  // marks, and the "crossing a limit only" filter
  // The archive has new records: the listing is read again; rows that were
  // there keep their place when the new ones come after them.
  void Refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  // The slice of the listing the model's rows are: row r is listing row SliceStart() + r.
  std::uint64_t SliceStart() const { return sliceStart_; }
  int SliceRows() const { return sliceRows_; }
  void SetSliceRows(int rows);  // for tests of small slices
  // Makes the slice begin at `start` (kept within the listing); its rows' data change.
  void MoveSlice(std::uint64_t start);
  // Whether the listing is longer than one slice.
  bool Sliced() const { return Count() > static_cast<std::uint64_t>(sliceRows_); }

  // A sort or filter is being read on the sorting thread.
  bool Busy() const { return building_ != nullptr; }
  // The rows of the listing shown (0 while none could be read).
  std::uint64_t Count() const { return listing_ ? listing_->Count() : 0; }
  // Why no listing could be read, or empty.
  const QString& Error() const { return error_; }
  // Rows read from the archive so far, pages of the view and rows copied alike.
  std::uint64_t FetchedRows() const { return fetchedRows_; }

  // The header and cell texts of a column, as the table and its CSV show them.
  static QString HeaderText(int column);
  QString CellText(const kvt::ArchivedRecord& record, const kvt::TelemetryRecord& values, int column) const;

  // Reads rows [first, first + count) a page at a time, past the cache
  // (for copies of large selections); `visit` returns false to stop.
  QString ForEachRow(std::uint64_t first, std::uint64_t count,
                     const std::function<bool(const kvt::ArchivedRecord&, const kvt::TelemetryRecord&)>& visit) const;

 signals:
  // A sort or filter began (`busy`) or ended; `text` says what is going on.
  void BusyChanged(bool busy, const QString& text);
  // The listing shown changed: its count, or an error.
  void ListingChanged();

 private:
  struct Row {
    kvt::ArchivedRecord record;
    kvt::TelemetryRecord values;
  };
  using Page = std::vector<Row>;
  struct Build;

  void Rebuild(bool keepRows);
  void Adopt(std::shared_ptr<kvt::RecordListing> listing, const std::string& error, bool keepRows);
  void StopBuilding();
  const Row* RowAt(std::uint64_t row) const;

  std::string archivePath_;
  std::string decimalMark_;
  kvt::TimeRange range_;
  kvt::ListingOrder order_;
  kvt::ListingFilter filter_;
  kvt::Limits limits_;
  std::shared_ptr<kvt::RecordListing> listing_;  // read on this thread only, once adopted
  QString error_;

  std::unique_ptr<Build> building_;
  std::uint64_t generation_ = 0;
  // New records came while a sort was running: it finishes, then the listing is read again.
  bool refreshPending_ = false;

  // Pages read, most recently used first.
  std::uint64_t sliceStart_ = 0;
  int sliceRows_ = kSliceRows;

  mutable std::list<std::pair<std::uint64_t, Page>> pages_;
  mutable std::unordered_map<std::uint64_t, std::list<std::pair<std::uint64_t, Page>>::iterator> pageIndex_;
  mutable std::uint64_t fetchedRows_ = 0;
  mutable QString readError_;
};

}  // namespace kvt::ui
