/*
 * Builds the record table widget over a RecordTableModel and keeps a long listing scrollable
 * though the model holds only a slice of it. When the model is sliced, the table's own scroll bar
 * is hidden and rowBar_ spans the whole listing; ScrollTo moves the slice when the top row nears
 * its ends, carrying the selection across as runs of listing rows, with rows outside the slice
 * kept in outside_. The flags syncing_ and selecting_ mark changes the widget makes itself, so the
 * scroll and selection handlers do not answer them. ShowRange, ArchiveChanged and SetLimits are
 * put off while exporting_ is set.
 */
#include "ui/mission/mission_table.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

#include "ui/mission/record_table_model.h"

namespace kvt::ui {
namespace {

// Each keystroke restarts the timer, so the filter is applied this long after the last one.
constexpr int kFilterDelayMs = 300;

// "2026-12-01 12:00:00 to 12:33:15 UTC": the end's date only where it is another day.
QString RangeDescription(const TimeRange& range) {
  // Neither end set: the whole archive.
  if (!range.fromMs && !range.toMs) return QStringLiteral("The whole mission");
  const auto at = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
  const QString dayAndTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  const QString from = range.fromMs ? at(*range.fromMs).toString(dayAndTime) : QStringLiteral("The first record");
  if (!range.toMs) return from + QStringLiteral(" to the last record");
  // toMs is exclusive, so the last second shown is a millisecond before it: an end of 12:33:16.000
  // shows as 12:33:15.
  const QDateTime to = at(*range.toMs - 1);  // the range ends before its end
  // With no start, the end is always shown with its date.
  const bool sameDay = range.fromMs && at(*range.fromMs).date() == to.date();
  const QString end = to.toString(sameDay ? QStringLiteral("HH:mm:ss") : dayAndTime);
  return from + QStringLiteral(" to ") + end + QStringLiteral(" UTC");
}

QString GroupedNumber(std::uint64_t n) {
  QLocale locale;
  // Default options include the group separator, so 12345 reads "12,345" in an English locale.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale.toString(static_cast<qulonglong>(n));
}

// The selected rows as sorted, separate [first, last] runs.
std::vector<std::pair<int, int>> RowRuns(const QItemSelection& selection) {
  std::vector<std::pair<int, int>> runs;
  for (const QItemSelectionRange& range : selection) runs.emplace_back(range.top(), range.bottom());
  // Sorted by first row, so a run starting within or right after the last merged one joins it:
  // (3,5), (6,8), (10,10) give (3,8), (10,10).
  std::ranges::sort(runs);
  std::vector<std::pair<int, int>> merged;
  for (const auto& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, run.second);
    else merged.push_back(run);
  }
  return merged;
}

}  // namespace

MissionTable::MissionTable(const std::string& archivePath, const Limits& limits, QWidget* parent, std::string decimalMark)
    : QWidget(parent), archivePath_(archivePath) {
  // An empty mark takes the locale's decimal point.
  if (decimalMark.empty()) decimalMark = QLocale().decimalPoint().toStdString();
  model_ = new RecordTableModel(archivePath, decimalMark, this);
  model_->SetLimits(limits);

  filterBox_ = new QLineEdit(this);
  filterBox_->setObjectName(QStringLiteral("tableFilter"));
  filterBox_->setPlaceholderText(QStringLiteral("Filter"));
  filterBox_->setClearButtonEnabled(true);
  filterBox_->setToolTip(QStringLiteral(
      "Shows only the records whose time as the table shows it (UTC, for instance \"2026-12-01 10:0\") "
      "or one of whose stations' names contains this text; letters in either case"));
  crossingOnly_ = new QCheckBox(QStringLiteral("Crossing a limit only"), this);
  crossingOnly_->setObjectName(QStringLiteral("tableCrossingOnly"));
  crossingOnly_->setToolTip(QStringLiteral("Shows only the records with a value beyond a yellow or red limit (Settings \u2192 Limits\u2026)"));
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("tableCount"));
  rangeLabel_ = new QLabel(RangeDescription({}), this);
  rangeLabel_->setObjectName(QStringLiteral("tableRange"));
  // As wide as its widest text, so that the filter box stays in place as the charts zoom.
  rangeLabel_->setMinimumWidth(rangeLabel_->fontMetrics().horizontalAdvance(
      RangeDescription({std::int64_t{1796119200000}, std::int64_t{1796205600000}})));

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("recordTable"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setWordWrap(false);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // the scroll bar's value is the top row
  view_->setCornerButtonEnabled(false);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A fixed row height, which VisibleRows divides the viewport by.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setSortIndicator(RecordTableModel::kTimeColumn, Qt::AscendingOrder);
  view_->setSortingEnabled(true);
  const QFontMetrics metrics = view_->fontMetrics();
  QFont headerFont = view_->horizontalHeader()->font();
  headerFont.setBold(true);  // as some styles draw it
  const QFontMetrics headerMetrics(headerFont);
  const int padding = 2 * metrics.averageCharWidth();
  // Only the first two columns have samples; the others are sized for "-000.00".
  const QString samples[RecordTableModel::kColumnCount] = {QStringLiteral("2026-12-01 10:00:00.000"),
                                                            QStringLiteral("DL1ABC, OK2XYZ")};
  for (int column = 0; column < RecordTableModel::kColumnCount; ++column) {
    // The header's own font (bold in some styles), with room for the sort mark.
    const int header = headerMetrics.horizontalAdvance(RecordTableModel::HeaderText(column)) + 2 * padding;
    const int cell = metrics.horizontalAdvance(samples[column].isEmpty() ? QStringLiteral("-000.00") : samples[column]) + padding;
    view_->setColumnWidth(column, std::max(header, cell));
  }

  auto* copy = new QAction(QStringLiteral("Copy"), view_);
  copy->setShortcut(QKeySequence::Copy);
  // This context keeps Ctrl+C and Ctrl+A to the table and its children, so they do not act while
  // the filter box has the focus.
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(copy);
  connect(copy, &QAction::triggered, this, &MissionTable::CopySelection);

  auto* selectAll = new QAction(QStringLiteral("Select All"), view_);
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(selectAll);
  connect(selectAll, &QAction::triggered, this, &MissionTable::SelectAll);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Changes the table makes itself (selecting_) neither end Select All nor forget the rows
    // outside the slice.
    if (selecting_) return;
    allSelected_ = false;
    if (!(QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) outside_.clear();
  });
  // New contents make the kept listing rows meaningless, and the row bar's range is redone for the
  // new count.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    allSelected_ = false;
    outside_.clear();
    UpdateRowBar();
  });

  rowBar_ = new QScrollBar(Qt::Vertical, this);
  rowBar_->setObjectName(QStringLiteral("tableRowBar"));
  rowBar_->hide();
  connect(rowBar_, &QScrollBar::valueChanged, this, [this](int top) {
    // Set while syncing_, the value is the widget's own and is not scrolled to again.
    if (!syncing_) ScrollTo(static_cast<std::uint64_t>(top));
  });
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MissionTable::OnTableScrolled);
  // A resized viewport holds another number of rows, so eventFilter redoes the row bar's range.
  view_->viewport()->installEventFilter(this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(rangeLabel_);
  bar->addWidget(filterBox_, 1);
  bar->addWidget(crossingOnly_);
  bar->addStretch();
  bar->addWidget(countLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  auto* rows = new QHBoxLayout;
  rows->setSpacing(0);
  rows->addWidget(view_, 1);
  rows->addWidget(rowBar_);
  layout->addLayout(rows, 1);

  filterDelay_ = new QTimer(this);
  filterDelay_->setSingleShot(true);
  filterDelay_->setInterval(kFilterDelayMs);
  connect(filterDelay_, &QTimer::timeout, this, &MissionTable::ApplyFilter);
  connect(filterBox_, &QLineEdit::textChanged, filterDelay_, qOverload<>(&QTimer::start));
  // The check box applies at once, without the typing delay.
  connect(crossingOnly_, &QCheckBox::toggled, this, &MissionTable::ApplyFilter);
  connect(model_, &RecordTableModel::BusyChanged, this, [this](bool, const QString& text) {
    busyText_ = text;
    ShowCount();
  });
  connect(model_, &RecordTableModel::ListingChanged, this, &MissionTable::ShowCount);
  // New rows at the end: a table scrolled to the bottom follows them.
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    // Taken before the insert: afterwards the maximum has grown and the value no longer equals it.
    atBottom_ = view_->verticalScrollBar()->value() == view_->verticalScrollBar()->maximum();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (atBottom_) view_->scrollToBottom();
  });
  ShowCount();
}

MissionTable::~MissionTable() {
  // The table is hidden as it goes, which moves the view's scroll bar: nothing of it may answer then.
  view_->verticalScrollBar()->disconnect(this);
  rowBar_->disconnect(this);
}

QString MissionTable::CountText() const { return countLabel_->text(); }
QString MissionTable::RangeText() const { return rangeLabel_->text(); }

void MissionTable::ShowCount() {
  // What is shown, first found first: the busy text, a failed copy's message, the model's error,
  // then the count.
  if (!busyText_.isEmpty()) countLabel_->setText(busyText_);
  else if (!message_.isEmpty()) countLabel_->setText(message_);
  else if (!model_->Error().isEmpty()) countLabel_->setText(model_->Error());
  else countLabel_->setText(GroupedNumber(model_->Count()) + (model_->Count() == 1 ? QStringLiteral(" record") : QStringLiteral(" records")));
  UpdateRowBar();
}

void MissionTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateRowBar();
}

bool MissionTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::Resize) UpdateRowBar();
  return QWidget::eventFilter(watched, event);
}

int MissionTable::VisibleRows() const {
  // At least one row, even for a viewport lower than a row, so the row bar's page step is never
  // zero; 300 pixels at 20 a row give 15.
  return std::max(1, view_->viewport()->height() / std::max(1, view_->verticalHeader()->defaultSectionSize()));
}

std::uint64_t MissionTable::TopRow() const {
  // The view's scroll value is a row within the slice (ScrollPerItem), so the slice's start turns
  // it into a listing row.
  return model_->SliceStart() + static_cast<std::uint64_t>(std::max(0, view_->verticalScrollBar()->value()));
}

void MissionTable::UpdateRowBar() {
  const bool sliced = model_->Sliced();
  rowBar_->setVisible(sliced);
  view_->setVerticalScrollBarPolicy(sliced ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (!sliced) return;
  const int visible = VisibleRows();
  // syncing_ keeps the valueChanged signals of setRange and setValue from reaching ScrollTo.
  syncing_ = true;
  // The range ends where the last page is full: 1,000 rows with 20 visible give 0 to 980; the
  // count is capped at the largest int.
  rowBar_->setRange(0, static_cast<int>(std::min<std::uint64_t>(model_->Count() - 1, std::numeric_limits<int>::max())) - visible + 1);
  rowBar_->setPageStep(visible);
  rowBar_->setValue(static_cast<int>(TopRow()));
  syncing_ = false;
}

// The slice moves so that `top` lies well inside it; the selection goes along.
void MissionTable::ScrollTo(std::uint64_t top) {
  if (!model_->Sliced()) return;
  const auto slice = static_cast<std::uint64_t>(model_->rowCount());
  const auto visible = static_cast<std::uint64_t>(VisibleRows());
  const std::uint64_t start = model_->SliceStart();
  // A page of room kept at either end, so that the table's own scrolling reaches the slice's end only at the listing's.
  const std::uint64_t roomBefore = start > 0 ? visible : 0;
  const std::uint64_t roomAfter = start + slice < model_->Count() ? visible : 0;
  // For a 1,000-row slice from 5,000, 20 rows visible and more rows after it, a top of 5,010 or
  // 5,975 moves the slice, while 5,020 to 5,960 do not.
  if (top < start + roomBefore || top + visible + roomAfter > start + slice) {
    // The selection and current index are taken in listing rows before MoveSlice, since the
    // model's row numbers change with the slice.
    const auto runs = SelectedRuns();
    const QModelIndex current = view_->currentIndex();
    // The new slice starts half a slice above top where it can: top 5,975 with a 1,000-row slice
    // asks for a start of 5,475.
    model_->MoveSlice(top > slice / 2 ? top - slice / 2 : 0);
    Reselect(runs);
    // The keyboard's place goes along with its row, where the slice still holds it.
    const std::uint64_t currentRow = start + static_cast<std::uint64_t>(std::max(0, current.row()));
    const std::uint64_t newStart = model_->SliceStart();
    if (current.isValid() && currentRow >= newStart && currentRow < newStart + slice) {
      selecting_ = true;
      view_->selectionModel()->setCurrentIndex(model_->index(static_cast<int>(currentRow - newStart), current.column()),
                                               QItemSelectionModel::NoUpdate);
      selecting_ = false;
    }
  }
  syncing_ = true;
  // The view's value is top less the slice's new start.
  view_->verticalScrollBar()->setValue(static_cast<int>(top - model_->SliceStart()));
  rowBar_->setValue(static_cast<int>(top));
  syncing_ = false;
}

void MissionTable::OnTableScrolled(int value) {
  if (syncing_ || !model_->Sliced()) return;
  // The view's value counts from the slice's start; adding it gives the listing row.
  ScrollTo(model_->SliceStart() + static_cast<std::uint64_t>(value));
}

void MissionTable::SelectAll() {
  // selecting_ keeps the selection handler from clearing allSelected_ before it is set below.
  selecting_ = true;
  view_->selectAll();
  selecting_ = false;
  allSelected_ = true;
}

void MissionTable::Reselect(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs) {
  const std::uint64_t start = model_->SliceStart();
  const std::uint64_t end = start + static_cast<std::uint64_t>(model_->rowCount());
  QItemSelection selection;
  outside_.clear();
  for (const auto& [first, last] : runs) {
    // Parts of a run before or after the slice go to outside_ so SelectedRuns still counts them:
    // run 100..300 with the slice at 200..249 keeps 100..199 and 250..300 outside and selects
    // slice rows 0..49.
    if (first < start) outside_.emplace_back(first, std::min(last, start - 1));
    if (last >= end) outside_.emplace_back(std::max(first, end), last);
    if (last < start || first >= end) continue;
    const int top = static_cast<int>(std::max(first, start) - start);
    const int bottom = static_cast<int>(std::min(last, end - 1) - start);
    selection.select(model_->index(top, 0), model_->index(bottom, RecordTableModel::kColumnCount - 1));
  }
  selecting_ = true;
  // ClearAndSelect drops whatever the view held for the old slice.
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  selecting_ = false;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> MissionTable::SelectedRuns() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  // Select All stands for the whole listing, not only the rows the slice holds.
  if (allSelected_ && model_->Count() > 0) {
    runs.emplace_back(0, model_->Count() - 1);
    return runs;
  }
  // The rows outside the slice plus the slice's selection in listing rows, then merged as RowRuns
  // does.
  runs = outside_;
  const std::uint64_t start = model_->SliceStart();
  for (const auto& [first, last] : RowRuns(view_->selectionModel()->selection())) {
    runs.emplace_back(start + static_cast<std::uint64_t>(first), start + static_cast<std::uint64_t>(last));
  }
  std::ranges::sort(runs);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
  for (const auto& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, run.second);
    else merged.push_back(run);
  }
  return merged;
}

void MissionTable::ShowRange(const TimeRange& range) {
  if (exporting_) {
    // Kept until the export is over; a later range replaces an earlier one.
    rangeMeanwhile_ = range;
    return;
  }
  message_.clear();
  rangeLabel_->setText(RangeDescription(range));
  model_->SetRange(range);
}

void MissionTable::ArchiveChanged() {
  if (exporting_) {
    // The flag, the limits and the range are applied once the export ends.
    archiveChangedMeanwhile_ = true;
    return;
  }
  // A long listing at its bottom stays at its bottom (a short one: rowsInserted).
  const bool follow = model_->Sliced() && rowBar_->value() >= rowBar_->maximum();
  model_->Refresh();
  // Scrolls to the last page: 1,000 rows with 20 visible give top 980, fewer rows than a page give
  // 0; done only once the model is no longer busy.
  if (follow && !model_->Busy()) ScrollTo(model_->Count() - std::min<std::uint64_t>(model_->Count(), static_cast<std::uint64_t>(VisibleRows())));
}

void MissionTable::SetLimits(const Limits& limits) {
  if (exporting_) {
    limitsMeanwhile_ = limits;
    return;
  }
  model_->SetLimits(limits);
}

void MissionTable::ApplyFilter() {
  // Stopped so that a timeout still pending does not apply the same filter again after the check
  // box has applied it.
  filterDelay_->stop();
  // The failed copy's message gives way, so the count shows again.
  message_.clear();
  ListingFilter filter;
  filter.text = filterBox_->text().toStdString();
  filter.crossingOnly = crossingOnly_->isChecked();
  model_->SetFilter(filter);
}

bool MissionTable::HasSelection() const { return allSelected_ || view_->selectionModel()->hasSelection(); }

std::uint64_t MissionTable::SelectedRowCount() const {
  std::uint64_t rows = 0;
  // The runs are separate after merging, so no row is counted twice.
  for (const auto& [first, last] : SelectedRuns()) rows += last - first + 1;
  return rows;
}

QString MissionTable::TooManyToCopy() const {
  const std::uint64_t rows = SelectedRowCount();
  // Up to kMostClipboardRows rows may be copied; an empty text means the copy may go ahead.
  if (rows <= kMostClipboardRows) return {};
  return QStringLiteral("%1 rows are too many for the clipboard (at most %2): "
                        "use File \u2192 Export Selection\u2026 for them")
      .arg(GroupedNumber(rows), GroupedNumber(kMostClipboardRows));
}

}  // namespace kvt::ui
