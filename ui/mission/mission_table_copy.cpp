// The table's selected rows as text: copied to the clipboard (tab-separated
// and CSV) or exported to a CSV file, read from the archive page by page.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include "ui/file_names.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/record_table_model.h"

namespace kvt::ui {
namespace {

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


}  // namespace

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
