#include "ui/mission/mission_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "ui/mission/record_table_model.h"

namespace kvt::ui {
namespace {

constexpr int kFilterDelayMs = 300;

// RFC 4180: a field with a comma, quote or line end in quotes, its quotes doubled.
QString CsvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
      !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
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

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("recordTable"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setWordWrap(false);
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

  auto* bar = new QHBoxLayout;
  bar->addWidget(filterBox_, 1);
  bar->addWidget(crossingOnly_);
  bar->addStretch();
  bar->addWidget(countLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);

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

QString MissionTable::CountText() const { return countLabel_->text(); }

void MissionTable::ShowCount() {
  if (!busyText_.isEmpty()) countLabel_->setText(busyText_);
  else if (!message_.isEmpty()) countLabel_->setText(message_);
  else if (!model_->Error().isEmpty()) countLabel_->setText(model_->Error());
  else countLabel_->setText(GroupedNumber(model_->Count()) + (model_->Count() == 1 ? QStringLiteral(" record") : QStringLiteral(" records")));
}

void MissionTable::ShowRange(const TimeRange& range) {
  message_.clear();
  model_->SetRange(range);
}

void MissionTable::ArchiveChanged() { model_->Refresh(); }

void MissionTable::SetLimits(const Limits& limits) { model_->SetLimits(limits); }

void MissionTable::ApplyFilter() {
  filterDelay_->stop();
  message_.clear();
  ListingFilter filter;
  filter.text = filterBox_->text().toStdString();
  filter.crossingOnly = crossingOnly_->isChecked();
  model_->SetFilter(filter);
}

bool MissionTable::HasSelection() const { return view_->selectionModel()->hasSelection(); }

QString MissionTable::WriteSelection(const std::function<bool(const QByteArray&)>& write) const {
  QStringList header;
  for (int column = 0; column < RecordTableModel::kColumnCount; ++column) header << CsvField(RecordTableModel::HeaderText(column));
  if (!write((header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8())) return QStringLiteral("stopped");
  QString chunk;
  bool writing = true;
  for (const auto& [first, last] : RowRuns(view_->selectionModel()->selection())) {
    const QString error = model_->ForEachRow(first, static_cast<std::uint64_t>(last - first) + 1,
                                             [&](const ArchivedRecord& record, const TelemetryRecord& values) {
      for (int column = 0; column < RecordTableModel::kColumnCount; ++column) {
        if (column > 0) chunk += QLatin1Char(',');
        chunk += CsvField(model_->CellText(record, values, column));
      }
      chunk += QStringLiteral("\r\n");
      if (chunk.size() >= 64 * 1024) {
        writing = write(chunk.toUtf8());
        chunk.clear();
      }
      return writing;
    });
    if (!error.isEmpty()) return error;
    if (!writing) return QStringLiteral("stopped");
  }
  if (!chunk.isEmpty() && !write(chunk.toUtf8())) return QStringLiteral("stopped");
  return {};
}

QString MissionTable::SelectionCsv(QString* error) const {
  std::uint64_t rows = 0;
  for (const auto& [first, last] : RowRuns(view_->selectionModel()->selection())) rows += static_cast<std::uint64_t>(last - first) + 1;
  if (rows > kMostClipboardRows) {
    if (error) {
      *error = QStringLiteral("%1 rows are too many for the clipboard (at most %2): use File \u2192 Export Selection\u2026 for them")
                   .arg(GroupedNumber(rows), GroupedNumber(kMostClipboardRows));
    }
    return {};
  }
  QByteArray text;
  const QString failure = WriteSelection([&](const QByteArray& chunk) {
    text += chunk;
    return true;
  });
  if (!failure.isEmpty()) {
    if (error) *error = failure;
    return {};
  }
  return QString::fromUtf8(text);
}

void MissionTable::CopySelection() {
  QString error;
  const QString text = SelectionCsv(&error);
  message_ = error;
  ShowCount();
  if (error.isEmpty()) QApplication::clipboard()->setText(text);
}

QString MissionTable::ExportSelection(const QString& path) const {
  // Never over the archive the table reads (nor its write-ahead log).
  const QString target = QFileInfo(path).canonicalFilePath();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString read = QFileInfo(QString::fromStdString(archivePath_ + suffix)).canonicalFilePath();
    if (!target.isEmpty() && target == read)
      return QStringLiteral("%1: this is the archive the table reads; choose another file").arg(path);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
  const QString failure = WriteSelection([&](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); });
  if (!failure.isEmpty()) {
    file.cancelWriting();
    if (failure == QStringLiteral("stopped"))
      return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
    return failure;
  }
  if (!file.commit()) return QStringLiteral("%1 cannot be written: %2; nothing was exported").arg(path, file.errorString());
  return {};
}

}  // namespace kvt::ui
