#include "ui/mission/mission_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "ui/file_names.h"
#include "ui/mission/record_table_model.h"

namespace kvt::ui {
namespace {

constexpr int kFilterDelayMs = 300;

// How a text table writes its fields. CSV (RFC 4180) quotes a field with a
// comma, quote or line end; tab-separated text, what spreadsheets paste into
// columns, one with a tab or line end, or a leading quote, which they would
// take for the start of a quoted field (a quote within is plain text there).
struct TextTableForm {
  QChar separator;
  QLatin1String lineEnd;
  bool quoteAnyQuote;
};
constexpr TextTableForm kCsvForm{u',', QLatin1String("\r\n"), true};
constexpr TextTableForm kTabbedForm{u'\t', QLatin1String("\n"), false};

QString Field(const QString& text, const TextTableForm& form) {
  const bool lineEnd = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
  const bool quote = form.quoteAnyQuote ? text.contains(QLatin1Char('"')) : text.startsWith(QLatin1Char('"'));
  const bool quoted = text.contains(form.separator) || lineEnd || quote;
  if (!quoted) return text;
  QString inQuotes = text;
  inQuotes.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inQuotes + QLatin1Char('"');
}

void AppendLine(QString& text, const QStringList& cells, const TextTableForm& form) {
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (i > 0) text += form.separator;
    text += Field(cells[i], form);
  }
  text += form.lineEnd;
}

// "2026-12-01 12:00:00 to 12:33:15 UTC": the end's date only where it is another day.
QString RangeDescription(const TimeRange& range) {
  if (!range.fromMs && !range.toMs) return QStringLiteral("The whole mission");
  const auto at = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
  const QString dayAndTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  const QString from = range.fromMs ? at(*range.fromMs).toString(dayAndTime) : QStringLiteral("The first record");
  if (!range.toMs) return from + QStringLiteral(" to the last record");
  const QDateTime to = at(*range.toMs - 1);  // the range ends before its end
  const bool sameDay = range.fromMs && at(*range.fromMs).date() == to.date();
  const QString end = to.toString(sameDay ? QStringLiteral("HH:mm:ss") : dayAndTime);
  return from + QStringLiteral(" to ") + end + QStringLiteral(" UTC");
}

QString GroupedNumber(std::uint64_t n) {
  QLocale locale;
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale.toString(static_cast<qulonglong>(n));
}

// The selected rows as sorted, separate [first, last] runs.
std::vector<std::pair<int, int>> RowRuns(const QItemSelection& selection) {
  std::vector<std::pair<int, int>> runs;
  for (const QItemSelectionRange& range : selection) runs.emplace_back(range.top(), range.bottom());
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
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setSortIndicator(RecordTableModel::kTimeColumn, Qt::AscendingOrder);
  view_->setSortingEnabled(true);
  const QFontMetrics metrics = view_->fontMetrics();
  QFont headerFont = view_->horizontalHeader()->font();
  headerFont.setBold(true);  // as some styles draw it
  const QFontMetrics headerMetrics(headerFont);
  const int padding = 2 * metrics.averageCharWidth();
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
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(copy);
  connect(copy, &QAction::triggered, this, &MissionTable::CopySelection);

  auto* selectAll = new QAction(QStringLiteral("Select All"), view_);
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(selectAll);
  connect(selectAll, &QAction::triggered, this, &MissionTable::SelectAll);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (selecting_) return;
    allSelected_ = false;
    if (!(QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) outside_.clear();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    allSelected_ = false;
    outside_.clear();
    UpdateRowBar();
  });

  rowBar_ = new QScrollBar(Qt::Vertical, this);
  rowBar_->setObjectName(QStringLiteral("tableRowBar"));
  rowBar_->hide();
  connect(rowBar_, &QScrollBar::valueChanged, this, [this](int top) {
    if (!syncing_) ScrollTo(static_cast<std::uint64_t>(top));
  });
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MissionTable::OnTableScrolled);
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
  connect(crossingOnly_, &QCheckBox::toggled, this, &MissionTable::ApplyFilter);
  connect(model_, &RecordTableModel::BusyChanged, this, [this](bool, const QString& text) {
    busyText_ = text;
    ShowCount();
  });
  connect(model_, &RecordTableModel::ListingChanged, this, &MissionTable::ShowCount);
  // New rows at the end: a table scrolled to the bottom follows them.
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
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
  return std::max(1, view_->viewport()->height() / std::max(1, view_->verticalHeader()->defaultSectionSize()));
}

std::uint64_t MissionTable::TopRow() const {
  return model_->SliceStart() + static_cast<std::uint64_t>(std::max(0, view_->verticalScrollBar()->value()));
}

void MissionTable::UpdateRowBar() {
  const bool sliced = model_->Sliced();
  rowBar_->setVisible(sliced);
  view_->setVerticalScrollBarPolicy(sliced ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (!sliced) return;
  const int visible = VisibleRows();
  syncing_ = true;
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
  if (top < start + roomBefore || top + visible + roomAfter > start + slice) {
    const auto runs = SelectedRuns();
    const QModelIndex current = view_->currentIndex();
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
  view_->verticalScrollBar()->setValue(static_cast<int>(top - model_->SliceStart()));
  rowBar_->setValue(static_cast<int>(top));
  syncing_ = false;
}

void MissionTable::OnTableScrolled(int value) {
  if (syncing_ || !model_->Sliced()) return;
  ScrollTo(model_->SliceStart() + static_cast<std::uint64_t>(value));
}

void MissionTable::SelectAll() {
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
    if (first < start) outside_.emplace_back(first, std::min(last, start - 1));
    if (last >= end) outside_.emplace_back(std::max(first, end), last);
    if (last < start || first >= end) continue;
    const int top = static_cast<int>(std::max(first, start) - start);
    const int bottom = static_cast<int>(std::min(last, end - 1) - start);
    selection.select(model_->index(top, 0), model_->index(bottom, RecordTableModel::kColumnCount - 1));
  }
  selecting_ = true;
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  selecting_ = false;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> MissionTable::SelectedRuns() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  if (allSelected_ && model_->Count() > 0) {
    runs.emplace_back(0, model_->Count() - 1);
    return runs;
  }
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
    rangeMeanwhile_ = range;
    return;
  }
  message_.clear();
  rangeLabel_->setText(RangeDescription(range));
  model_->SetRange(range);
}

void MissionTable::ArchiveChanged() {
  if (exporting_) {
    archiveChangedMeanwhile_ = true;
    return;
  }
  // A long listing at its bottom stays at its bottom (a short one: rowsInserted).
  const bool follow = model_->Sliced() && rowBar_->value() >= rowBar_->maximum();
  model_->Refresh();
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
  filterDelay_->stop();
  message_.clear();
  ListingFilter filter;
  filter.text = filterBox_->text().toStdString();
  filter.crossingOnly = crossingOnly_->isChecked();
  model_->SetFilter(filter);
}

bool MissionTable::HasSelection() const { return allSelected_ || view_->selectionModel()->hasSelection(); }

QString MissionTable::ForEachSelectedLine(const std::function<bool(const QStringList&, std::uint64_t)>& visit) const {
  QStringList cells;
  for (int column = 0; column < RecordTableModel::kColumnCount; ++column) cells << RecordTableModel::HeaderText(column);
  if (!visit(cells, 0)) return QStringLiteral("stopped");
  bool going = true;
  std::uint64_t rows = 0;
  for (const auto& [first, last] : SelectedRuns()) {
    const QString error = model_->ForEachRow(first, last - first + 1,
                                             [&](const ArchivedRecord& record, const TelemetryRecord& values) {
      for (int column = 0; column < RecordTableModel::kColumnCount; ++column) {
        cells[column] = model_->CellText(record, values, column);
      }
      going = visit(cells, ++rows);
      return going;
    });
    if (!error.isEmpty()) return error;
    if (!going) return QStringLiteral("stopped");
  }
  return {};
}

QString MissionTable::WriteSelection(const std::function<bool(const QByteArray&, std::uint64_t)>& write) const {
  QString chunk;
  std::uint64_t lines = 0;
  const QString failure = ForEachSelectedLine([&](const QStringList& cells, std::uint64_t rows) {
    AppendLine(chunk, cells, kCsvForm);
    lines = rows;
    if (chunk.size() < 64 * 1024) return true;
    const bool going = write(chunk.toUtf8(), rows);
    chunk.clear();
    return going;
  });
  if (!failure.isEmpty()) return failure;
  if (!chunk.isEmpty() && !write(chunk.toUtf8(), lines)) return QStringLiteral("stopped");
  return {};
}

std::uint64_t MissionTable::SelectedRowCount() const {
  std::uint64_t rows = 0;
  for (const auto& [first, last] : SelectedRuns()) rows += last - first + 1;
  return rows;
}

QString MissionTable::TooManyToCopy() const {
  const std::uint64_t rows = SelectedRowCount();
  if (rows <= kMostClipboardRows) return {};
  return QStringLiteral("%1 rows are too many for the clipboard (at most %2): "
                        "use File \u2192 Export Selection\u2026 for them")
      .arg(GroupedNumber(rows), GroupedNumber(kMostClipboardRows));
}

QString MissionTable::SelectionCsv(QString* error) const {
  QString failure = TooManyToCopy();
  QString csv;
  if (failure.isEmpty()) failure = ForEachSelectedLine([&](const QStringList& cells, std::uint64_t) {
    AppendLine(csv, cells, kCsvForm);
    return true;
  });
  if (error) *error = failure;
  return failure.isEmpty() ? csv : QString();
}

void MissionTable::CopySelection() {
  // Read once, written in both forms: tab-separated as the plain text, CSV beside it.
  QString tabbed;
  QString csv;
  message_ = TooManyToCopy();
  if (message_.isEmpty()) message_ = ForEachSelectedLine([&](const QStringList& cells, std::uint64_t) {
    AppendLine(tabbed, cells, kTabbedForm);
    AppendLine(csv, cells, kCsvForm);
    return true;
  });
  ShowCount();
  if (!message_.isEmpty()) return;
  auto* copied = new QMimeData;
  copied->setText(tabbed);
  copied->setData(QStringLiteral("text/csv"), csv.toUtf8());
  QApplication::clipboard()->setMimeData(copied);
}

QString MissionTable::ExportSelection(const QString& path, const ExportProgress& progress) {
  // Never over the archive the table reads (nor its write-ahead log).
  const std::string target = LocalPath(path);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code unknown;  // a file that is not there is not the archive
    if (std::filesystem::equivalent(target, archivePath_ + suffix, unknown))
      return QStringLiteral("%1: this is the archive the table reads; choose another file").arg(path);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
  const std::uint64_t rows = SelectedRowCount();
  bool stopped = false;
  exporting_ = true;
  const QString failure = WriteSelection([&](const QByteArray& chunk, std::uint64_t written) {
    if (file.write(chunk) != chunk.size()) return false;
    stopped = progress && !progress(written, rows);
    return !stopped;
  });
  exporting_ = false;
  if (archiveChangedMeanwhile_) {
    archiveChangedMeanwhile_ = false;
    ArchiveChanged();
  }
  if (limitsMeanwhile_) {
    SetLimits(*limitsMeanwhile_);
    limitsMeanwhile_.reset();
  }
  if (rangeMeanwhile_) {
    ShowRange(*rangeMeanwhile_);
    rangeMeanwhile_.reset();
  }
  if (!failure.isEmpty()) {
    file.cancelWriting();
    if (stopped) return {};
    if (failure == QStringLiteral("stopped"))
      return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
    return failure;
  }
  if (!file.commit()) return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
  return {};
}

}  // namespace kvt::ui
