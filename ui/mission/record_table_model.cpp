/*
 * Shows the archive's records as a table by reading them from a RecordListing on demand rather
 * than loading them. Rebuild stops any sort still running and numbers the new request. It then
 * opens the plain time order at once, or starts a Build thread whose listing is posted back to the
 * model's thread and kept only if no later Rebuild has begun. Adopt then either resets the model
 * or, when rows are to be kept and the listing only grew, inserts the new rows and marks the old
 * ones changed. The model's rows are a slice of at most sliceRows_ listing rows starting at
 * sliceStart_. data() reaches them through RowAt, which keeps recently used pages in a list
 * ordered by use and finds them through a map from page number to list position.
 */
#include "ui/mission/record_table_model.h"

#include <QColor>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/utc_time.h"
#include "base/number_format.h"
#include "decoder/channels.h"
#include "ui/widgets/limit_mark.h"

namespace kvt::ui {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// find_last_not_of returns npos for an empty or all-space text, and npos + 1 wraps to 0, so the
// result is then an empty view.
std::string_view Trimmed(std::string_view text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

QString HexByte(std::int32_t byte) {
  char text[4];
  // Masking to the low 8 bits makes a negative byte such as -1 print as "FF"; the 4-char buffer
  // holds two digits and the terminator.
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte) & 0xFFu);
  return QString::fromLatin1(text);
}

// What a column sorts by in the archive.
ListingOrder OrderOf(int column, Qt::SortOrder order) {
  // A column matched by none of the tests below keeps ListingOrder's default key.
  ListingOrder listing;
  listing.descending = order == Qt::DescendingOrder;
  if (column == RecordTableModel::kStationsColumn) listing.key = ListingKey::Stations;
  if (column >= RecordTableModel::kFirstChannelColumn && column < RecordTableModel::kEdacColumn) {
    listing.key = ListingKey::Channel;
    // Channel columns come right after the stations column, so column kFirstChannelColumn + 3
    // sorts by channel 3.
    listing.channel = column - RecordTableModel::kFirstChannelColumn;
  }
  if (column == RecordTableModel::kEdacColumn) listing.key = ListingKey::Edac;
  if (column == RecordTableModel::kStatus1Column) listing.key = ListingKey::StatusLow;
  if (column == RecordTableModel::kStatus2Column) listing.key = ListingKey::StatusHigh;
  return listing;
}

// Only this case is opened on the calling thread; every other order or filter goes to the sorting
// thread.
bool QuickOrder(const ListingOrder& order, const ListingFilter& filter) {
  return order.key == ListingKey::Time && filter.Empty();
}

}  // namespace

// A listing being sorted on a thread of its own; stopped and waited for when dropped.
struct RecordTableModel::Build {
  std::atomic<bool> cancel = false;
  std::thread thread;
  ~Build() {
    // The flag is set before the join so that Open, which was handed this flag, can return early
    // and the join need not wait out the whole sort.
    cancel = true;
    if (thread.joinable()) thread.join();
  }
};

RecordTableModel::RecordTableModel(std::string archivePath, std::string decimalMark, QObject* parent)
    : QAbstractTableModel(parent), archivePath_(std::move(archivePath)), decimalMark_(std::move(decimalMark)) {
  // The first listing is read while the model is being built, so the view has rows or an error
  // from the start.
  Rebuild(false);
}

// Reset in the destructor body so the sort thread is cancelled and joined while the whole model
// still exists.
RecordTableModel::~RecordTableModel() { building_.reset(); }

void RecordTableModel::SetRange(const TimeRange& range) {
  // Rows are kept only for the same start and a closed end at or past the old one, e.g. 0–5000
  // after 0–4000; an open end on either side rebuilds from scratch.
  const bool reachesFurther = range.fromMs == range_.fromMs && range.toMs && range_.toMs && *range.toMs >= *range_.toMs;
  range_ = range;
  Rebuild(reachesFurther);
}

void RecordTableModel::SetFilter(const ListingFilter& filter) {
  filter_.text = filter.text;
  filter_.crossingOnly = filter.crossingOnly;
  // The limits always come from the model, not from the filter passed in, so the crossing-only
  // filter matches the marks shown.
  filter_.limits = limits_;
  Rebuild(false);
}

void RecordTableModel::SetLimits(const Limits& limits) {
  limits_ = limits;
  filter_.limits = limits;
  // Without the crossing-only filter, the limits change only the colours and tooltips of the
  // channel columns, so those cells are repainted instead of reading the archive again.
  if (filter_.crossingOnly) Rebuild(false);
  else if (rowCount() > 0) emit dataChanged(index(0, kFirstChannelColumn), index(rowCount() - 1, kEdacColumn - 1));
}

void RecordTableModel::Refresh() {
  // A sort of millions of records may take longer than records come in:
  // it is never stopped for them, only followed by another.
  if (building_) refreshPending_ = true;
  else Rebuild(true);
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
  const ListingOrder wanted = OrderOf(column, order);
  // The same order again, for example after a repeated header click, costs no new read.
  if (wanted.key == order_.key && wanted.channel == order_.channel && wanted.descending == order_.descending) return;
  order_ = wanted;
  Rebuild(false);
}

void RecordTableModel::StopBuilding() {
  if (!building_) return;
  building_.reset();  // cancels and waits: SQLite looks at the flag every few milliseconds
  // BusyChanged(false) is sent only when a build was actually stopped.
  emit BusyChanged(false, {});
}

void RecordTableModel::Rebuild(bool keepRows) {
  StopBuilding();
  // This rebuild reads the archive anyway, so a waiting refresh is satisfied by it.
  refreshPending_ = false;
  // Each posted result carries this number; a result from an earlier Rebuild no longer matches it
  // and is dropped.
  const std::uint64_t generation = ++generation_;
  if (QuickOrder(order_, filter_)) {
    std::string error;
    auto listing = RecordListing::Open(archivePath_, range_, order_, filter_, error);
    Adopt(std::move(listing), error, keepRows);
    return;
  }
  building_ = std::make_unique<Build>();
  Build* build = building_.get();
  // The path, range, order and filter are captured by value, so the thread never reads members
  // that the model's thread may change.
  build->thread = std::thread([this, build, generation, keepRows, path = archivePath_, range = range_, order = order_,
                               filter = filter_] {
    auto error = std::make_shared<std::string>();
    std::shared_ptr<RecordListing> listing = RecordListing::Open(path, range, order, filter, *error, &build->cancel);
    // A cancelled build posts nothing, so a dropped Build never reaches the model.
    if (build->cancel) return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, keepRows, listing, error] {
          // A newer Rebuild has started since this thread was begun: its result is ignored.
          if (generation != generation_) return;
          // The thread has already posted and is returning, so this join waits only for it to end.
          if (building_ && building_->thread.joinable()) building_->thread.join();
          building_.reset();
          Adopt(listing, *error, keepRows);
          emit BusyChanged(false, {});
          // Records that arrived during the sort are read now, keeping the rows in place.
          if (refreshPending_) Rebuild(true);
        },
        Qt::QueuedConnection);
  });
  const QString what = filter_.Empty() ? QStringLiteral("Sorting") : QStringLiteral("Filtering");
  emit BusyChanged(true, what + QStringLiteral(" the records\u2026"));
}

void RecordTableModel::Adopt(std::shared_ptr<RecordListing> listing, const std::string& error, bool keepRows) {
  const int before = rowCount();
  const std::uint64_t after = listing ? listing->Count() : 0;
  // Rows are kept only if asked for, a listing was shown with rows, and the new listing is not
  // shorter.
  const bool grows = keepRows && listing_ && after >= listing_->Count() && before > 0;
  if (!grows) beginResetModel();
  // The cached pages are dropped in both cases, since rows may now sit at other positions.
  pages_.clear();
  pageIndex_.clear();
  readError_.clear();
  error_ = QString::fromStdString(error);
  // The new row count is capped at the slice size: with 100 rows shown and 150 listed, rows 100 to
  // 149 are inserted.
  const int rowsAfter = static_cast<int>(std::min<std::uint64_t>(after, static_cast<std::uint64_t>(sliceRows_)));
  if (grows && rowsAfter > before) {
    beginInsertRows({}, before, rowsAfter - 1);
    // The listing is swapped between begin and end so that rowCount reports the new count only
    // after the insert is announced.
    listing_ = std::move(listing);
    endInsertRows();
  } else {
    listing_ = std::move(listing);
  }
  if (grows) {
    // The cache was emptied, so every old row's cells are marked changed and will be read again.
    emit dataChanged(index(0, 0), index(before - 1, kColumnCount - 1));
  } else {
    // After a reset the slice starts again at the first listing row; a growing listing keeps its
    // slice.
    sliceStart_ = 0;
    endResetModel();
  }
  emit ListingChanged();
}

void RecordTableModel::SetSliceRows(int rows) {
  beginResetModel();
  // At least one row, so the slice arithmetic never works on an empty slice.
  sliceRows_ = std::max(rows, 1);
  sliceStart_ = 0;
  endResetModel();
}

void RecordTableModel::MoveSlice(std::uint64_t start) {
  // The slice must fit in the listing: with 250,000 rows and 100,000 a slice, the start is at most
  // 150,000.
  start = std::min(start, Count() - static_cast<std::uint64_t>(rowCount()));
  if (start == sliceStart_ || rowCount() == 0) return;
  sliceStart_ = start;
  emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !listing_) return 0;
  // The row count is capped at one slice, so it fits in an int however long the listing is.
  return static_cast<int>(std::min<std::uint64_t>(listing_->Count(), static_cast<std::uint64_t>(sliceRows_)));
}

int RecordTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString RecordTableModel::HeaderText(int column) {
  switch (column) {
    case kTimeColumn: return QStringLiteral("Time (UTC)");
    case kStationsColumn: return QStringLiteral("Stations");
    case kEdacColumn: return QStringLiteral("EDAC");
    case kStatus1Column: return QStringLiteral("Status 1");
    case kStatus2Column: return QStringLiteral("Status 2");
    default: break;
  }
  // Any column not matched above is a channel column, indexed by its offset from the first channel
  // column.
  const ChannelInfo& channel = Channels[column - kFirstChannelColumn];
  QString text = Utf8(Trimmed(channel.Name));
  // A unit of "-" is left out of the header.
  if (channel.Unit != "-") text += QStringLiteral(" (") + Utf8(channel.Unit) + QLatin1Char(')');
  return text;
}

QString RecordTableModel::CellText(const ArchivedRecord& record, const TelemetryRecord& values, int column) const {
  switch (column) {
    // A record without a time shows an empty cell.
    case kTimeColumn: return record.timeMs ? QString::fromStdString(TableTime(*record.timeMs)) : QString();
    case kStationsColumn: {
      QString text;
      for (const std::string& station : record.stations) {
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += QString::fromStdString(station);
      }
      return text;
    }
    case kEdacColumn: return QString::fromStdString(FormatWholeNumber(values.edac));
    case kStatus1Column: return HexByte(values.statusLow);
    case kStatus2Column: return HexByte(values.statusHigh);
    default: break;
  }
  return QString::fromStdString(FormatTwoDecimals(values.values[column - kFirstChannelColumn], decimalMark_));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return HeaderText(section);
  if (role == Qt::ToolTipRole && section >= kFirstChannelColumn && section < kEdacColumn)
    return QStringLiteral("Sorts by value; values beyond a limit are marked in amber (yellow limit) or red");
  return {};
}

const RecordTableModel::Row* RecordTableModel::RowAt(std::uint64_t row) const {
  if (!listing_ || row >= listing_->Count()) return nullptr;
  // With 256 rows a page, listing row 1000 lies in page 3 at position 232.
  const std::uint64_t page = row / kPageRows;
  auto found = pageIndex_.find(page);
  if (found == pageIndex_.end()) {
    Page rows;
    std::vector<ArchivedRecord> records;
    const std::string error = listing_->Rows(page * kPageRows, kPageRows, records);
    // A failed read is recorded, but the page is still cached with whatever rows came back.
    if (!error.empty()) readError_ = QString::fromStdString(error);
    fetchedRows_ += records.size();
    rows.reserve(records.size());
    for (ArchivedRecord& record : records) {
      TelemetryRecord values = record.Telemetry();
      rows.push_back({std::move(record), std::move(values)});
    }
    pages_.emplace_front(page, std::move(rows));
    found = pageIndex_.emplace(page, pages_.begin()).first;
    // The least recently used page is dropped once more than kCachedPages pages are cached.
    if (pages_.size() > kCachedPages) {
      pageIndex_.erase(pages_.back().first);
      pages_.pop_back();
    }
  } else if (found->second != pages_.begin()) {
    // splice moves the page without invalidating its iterator, so pageIndex_ stays correct.
    pages_.splice(pages_.begin(), pages_, found->second);
  }
  const Page& rows = found->second->second;
  const std::uint64_t inPage = row % kPageRows;
  // A short last page or a failed read gives no row, and data() then returns nothing.
  return inPage < rows.size() ? &rows[inPage] : nullptr;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= kColumnCount) return {};
  const int column = index.column();
  const bool isChannel = column >= kFirstChannelColumn && column < kEdacColumn;
  // Alignment is answered without reading the archive.
  if (role == Qt::TextAlignmentRole)
    return column >= kFirstChannelColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  // Only the display role, or the colour and tooltip of a channel cell, reach RowAt; any other
  // role costs no read.
  if (role != Qt::DisplayRole && !(isChannel && (role == Qt::ForegroundRole || role == Qt::ToolTipRole))) return {};
  const Row* row = RowAt(sliceStart_ + static_cast<std::uint64_t>(index.row()));
  if (!row) return {};
  if (role == Qt::DisplayRole) return CellText(row->record, row->values, column);
  const int channel = column - kFirstChannelColumn;
  // A value within its limits has no mark, and the cell keeps the view's default colour and no
  // tooltip.
  const auto mark = MarkOfValue(channel, limits_[channel], row->values.values[channel], decimalMark_);
  if (!mark) return {};
  return role == Qt::ForegroundRole ? QVariant(mark->textColour) : QVariant(mark->toolTip);
}

// Bypasses the page cache, reading kPageRows rows at a time into one reused vector, so a large
// copy neither fills nor evicts the view's pages.
QString RecordTableModel::ForEachRow(std::uint64_t first, std::uint64_t count,
                                     const std::function<bool(const ArchivedRecord&, const TelemetryRecord&)>& visit) const {
  if (!listing_) return error_;
  std::vector<ArchivedRecord> records;
  const std::uint64_t end = std::min(first + count, listing_->Count());
  for (std::uint64_t at = first; at < end; at += kPageRows) {
    const std::string error = listing_->Rows(at, static_cast<std::size_t>(std::min<std::uint64_t>(kPageRows, end - at)), records);
    if (!error.empty()) return QString::fromStdString(error);
    fetchedRows_ += records.size();
    for (const ArchivedRecord& record : records) {
      // A visit that stops returns an empty string, the same as finishing.
      if (!visit(record, record.Telemetry())) return {};
    }
  }
  return {};
}

}  // namespace kvt::ui
