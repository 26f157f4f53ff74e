// The mission view's record table over small archives: sort, filter, copy
// and export as CSV, limits marked, pages read on demand, live following.

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "archive/archive_store.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/record_table_model.h"
#include "ui/widgets/limit_mark.h"

namespace kvt::ui {
namespace {

using fixtures::TempFolder;
using Model = RecordTableModel;

// 2026-12-01 10:00:00 UTC.
constexpr std::int64_t kStartMs = 1796119200000;

// One reception to be archived: its time in milliseconds since the epoch, the station name stored
// with it, and the telemetry payload.
struct Record {
  std::int64_t ms;
  std::string station;
  Payload payload;
};

// Puts the same raw byte in all seven analog channels. Each channel converts it its own way, so
// raw 200 reads as 12.62 V on the battery bus but -29.00 °C on Base Temp, as kFirstRow shows.
Payload PayloadOf(int edac, std::uint8_t status1, std::uint8_t status2, std::uint8_t raw) {
  return logmaker::TelemetryPayload(edac, status1, status2, {raw, raw, raw, raw, raw, raw, raw});
}

// Writes all records in one batch and commits once. A failed open, add or commit fails the calling
// test through the Qt test macros, which return from this function.
void AddRecords(const std::string& path, const std::vector<Record>& records) {
  OpenedArchive opened = ArchiveStore::Open(path);
  QVERIFY2(opened.store, opened.error.c_str());
  std::string error;
  ArchiveStore::Batch batch = opened.store->Begin(error);
  // Counts up from zero for each record in this call and starts again at zero on the next call.
  std::int64_t offset = 0;
  for (const Record& r : records) {
    error = batch.Add(Reception{r.ms, logmaker::TelemetryAx25(r.payload), r.station, "test", offset++});
    QCOMPARE(error, std::string());
  }
  QCOMPARE(batch.Commit(), std::string());
}

// Three records: raw bytes 200, 20 and 100 in every channel.
std::vector<Record> ThreeRecords() {
  // Times 0, 4.5 s and 9.25 s after kStartMs. The second station name holds quotes and a comma, so
  // the CSV output has to quote that field.
  return {{kStartMs, "DL1ABC", PayloadOf(258, 0x81, 0x42, 200)},
          {kStartMs + 4500, "Club \"Alpha\", Bonn", PayloadOf(259, 0x00, 0xFF, 20)},
          {kStartMs + 9250, "OK2XYZ", PayloadOf(7, 0xFF, 0x00, 100)}};
}

// Many records, one a second, the station changing every 100.
std::vector<Record> ManyRecords(int count, std::int64_t startMs = kStartMs) {
  // Record i is kStartMs + i seconds. Its EDAC is i, status 1 is i's low byte, and its raw channel
  // byte is i*7 wrapped to a byte: for example, i = 40 gives 280, which is stored as 24.
  std::vector<Record> records;
  for (int i = 0; i < count; ++i) {
    // i / 100 % 2 is 0 for records 0–99, 1 for 100–199, and so on, so half of every 200 records
    // name OK2XYZ. Of 1000 records, exactly 500 do.
    records.push_back({startMs + i * 1000LL, i / 100 % 2 ? "OK2XYZ" : "DL1ABC",
                       PayloadOf(i, static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i * 7))});
  }
  return records;
}

// Runs pending events once before polling, so work queued by the last change has had its events
// before Busy is first read. Returns false if the model is still busy after 20 s.
bool WaitIdle(const MissionTable& table) {
  QTest::qWait(0);
  return QTest::qWaitFor([&] { return !table.Model()->Busy(); }, 20000);
}

// Reads only the rows the model reports. With slicing on, that is the current slice, not the whole
// listing.
QStringList Column(const MissionTable& table, int column) {
  QStringList texts;
  for (int row = 0; row < table.Model()->rowCount(); ++row) texts << table.Model()->index(row, column).data().toString();
  return texts;
}

// Selects whole rows first..last over every column and replaces any earlier selection.
void SelectRows(const MissionTable& table, int first, int last) {
  QItemSelection selection(table.Model()->index(first, 0), table.Model()->index(last, Model::kColumnCount - 1));
  table.View()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The degree sign is written as its UTF-8 bytes in a separate literal. Written as one literal, the
// hex escape would also swallow the following C.
const char kHeader[] =
    "Time (UTC),Stations,+10V Battery Bus (V),Battery Out Current (mA),Base Temp (\xC2\xB0" "C),TX Power,"
    "+5V RX Bus (V),+8.5V RX Bus (V),+10V RX Bus (V),EDAC,Status 1,Status 2\r\n";
// The first of ThreeRecords: raw 200 in every channel, and the status bytes 0x81 and 0x42 written
// as two hex digits.
const char kFirstRow[] = "2026-12-01 10:00:00.000,DL1ABC,12.62,737.80,-29.00,200.00,6.47,8.99,11.00,258,81,42\r\n";
// The station field is quoted because it holds a comma, and its inner quotes are doubled.
const char kSecondRow[] =
    "2026-12-01 10:00:04.500,\"Club \"\"Alpha\"\", Bonn\",8.57,107.80,82.60,20.00,0.65,0.90,1.10,259,00,FF\r\n";

// What the clipboard holds as text/csv.
QString ClipboardCsv() {
  // Gives a null string when the clipboard holds no MIME data, so a missing copy fails the
  // comparison instead of crashing.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data ? QString::fromUtf8(data->data(QStringLiteral("text/csv"))) : QString();
}

// Each slot builds its own archive in a fresh temporary folder, so no slot depends on another.
class MissionTableTest : public QObject {
  Q_OBJECT

 private slots:
  // The fourth constructor argument is the decimal separator shown in cells. Base Temp runs
  // opposite to the raw byte: 200, 20 and 100 read -29.00, 82.60 and 33.00.
  void ShowsTheRecordsAsTheWindowShowsThem() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ThreeRecords());
    MissionTable table(path, {}, nullptr, ".");
    QCOMPARE(table.Model()->rowCount(), 3);
    QCOMPARE(table.CountText(), QStringLiteral("3 records"));
    QCOMPARE(Column(table, Model::kTimeColumn),
             QStringList({"2026-12-01 10:00:00.000", "2026-12-01 10:00:04.500", "2026-12-01 10:00:09.250"}));
    QCOMPARE(Column(table, Model::kFirstChannelColumn + 2), QStringList({"-29.00", "82.60", "33.00"}));
    QCOMPARE(Column(table, Model::kEdacColumn), QStringList({"258", "259", "7"}));
    QCOMPARE(Column(table, Model::kStatus1Column), QStringList({"81", "00", "FF"}));

    MissionTable comma(path, {}, nullptr, ",");
    // The same archive with "," as the separator shows 12,62 where "." shows 12.62.
    QCOMPARE(comma.Model()->index(0, Model::kFirstChannelColumn).data().toString(), QStringLiteral("12,62"));
  }

  // The label drops milliseconds: an end of 10:00:09.251 reads 10:00:09. The end's date is left
  // out when it is the start's day. An empty TimeRange goes back to the whole mission.
  void SaysWhichRangeItLists() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ThreeRecords());
    MissionTable table(path, {}, nullptr, ".");
    QCOMPARE(table.RangeText(), QStringLiteral("The whole mission"));
    const struct {
      TimeRange range;
      QString text;
      int rows;
    } cases[] = {
        {{kStartMs, kStartMs + 9251}, "2026-12-01 10:00:00 to 10:00:09 UTC", 3},
        {{kStartMs + 4500, kStartMs + 86'400'000 + 1}, "2026-12-01 10:00:04 to 2026-12-02 10:00:00 UTC", 2},
        {{}, "The whole mission", 3},
    };
    for (const auto& c : cases) {
      table.ShowRange(c.range);
      QCOMPARE(table.RangeText(), c.text);
      QCOMPARE(table.Model()->rowCount(), c.rows);
    }
  }

  // Setting the sort indicator starts the sort, which runs while the model is busy. Each case
  // waits for it before reading the EDAC column.
  void SortsByAnyColumnBothWays() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ThreeRecords());
    MissionTable table(path, {}, nullptr, ".");
    const struct {
      int column;
      Qt::SortOrder order;
      QStringList edacs;  // the rows' EDAC counters, top to bottom
    } cases[] = {
        {Model::kFirstChannelColumn, Qt::AscendingOrder, {"259", "7", "258"}},
        {Model::kFirstChannelColumn + 2, Qt::AscendingOrder, {"258", "7", "259"}},  // Base Temp: bytes the other way
        {Model::kFirstChannelColumn + 2, Qt::DescendingOrder, {"259", "7", "258"}},
        {Model::kStationsColumn, Qt::AscendingOrder, {"259", "258", "7"}},
        {Model::kEdacColumn, Qt::DescendingOrder, {"259", "258", "7"}},
        {Model::kStatus2Column, Qt::AscendingOrder, {"7", "258", "259"}},
        {Model::kTimeColumn, Qt::DescendingOrder, {"7", "259", "258"}},
    };
    for (const auto& c : cases) {
      table.View()->horizontalHeader()->setSortIndicator(c.column, c.order);
      QVERIFY(WaitIdle(table));
      QCOMPARE(Column(table, Model::kEdacColumn), c.edacs);
    }
  }

  // Filtering finishes later than setText, so the counts are polled for up to 20 s rather than
  // read at once.
  void FiltersByTextAndByLimits() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ManyRecords(1000));
    Limits limits;
    limits[2].redHigh = 60.0;  // Base Temp above 60 °C: bytes below 57
    MissionTable table(path, limits, nullptr, ".");
    QCOMPARE(table.CountText(), QStringLiteral("1,000 records"));

    table.FilterBox()->setText(QStringLiteral("ok2"));
    // "ok2" matches OK2XYZ regardless of case, giving the 500 records that ManyRecords assigns it.
    QTRY_COMPARE_WITH_TIMEOUT(table.CountText(), QStringLiteral("500 records"), 20000);
    QVERIFY(Column(table, Model::kStationsColumn).filter(QStringLiteral("OK2XYZ")).size() == 500);

    // The time text "10:01:3" matches records 90–99 (seconds 90 to 99 after 10:00:00), so 10 rows
    // remain.
    table.FilterBox()->setText(QStringLiteral("10:01:3"));  // seconds 90 to 99
    QTRY_COMPARE_WITH_TIMEOUT(table.Model()->rowCount(), 10, 20000);
    QCOMPARE(table.Model()->index(0, Model::kTimeColumn).data().toString(), QStringLiteral("2026-12-01 10:01:30.000"));

    table.FilterBox()->clear();
    // Shows only rows where some value crosses a limit. Only Base Temp has one here, above 60 °C.
    table.CrossingOnlyBox()->setChecked(true);
    QVERIFY(WaitIdle(table));
    int expected = 0;
    // Wraps i*7 to a byte just as ManyRecords does, so the expected count follows the stored
    // payloads exactly.
    for (int i = 0; i < 1000; ++i) expected += static_cast<std::uint8_t>(i * 7) < 57;
    QCOMPARE(table.Model()->rowCount(), expected);
    for (const QString& text : Column(table, Model::kFirstChannelColumn + 2)) QVERIFY2(text.toDouble() > 60.0, qPrintable(text));
  }

  // SetLimits re-marks cells on a table that is already loaded. The index taken before the limits
  // are set still reads the new colour.
  void MarksValuesBeyondALimit() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ThreeRecords());
    MissionTable table(path, {}, nullptr, ".");
    const QModelIndex hot = table.Model()->index(1, Model::kFirstChannelColumn + 2);  // 82.60 °C
    QVERIFY(!hot.data(Qt::ForegroundRole).isValid());
    Limits limits;
    limits[2].yellowHigh = 40.0;
    limits[2].redHigh = 60.0;
    limits[0].yellowLow = 9.0;
    table.SetLimits(limits);
    // 82.60 °C is above both the yellow limit (40) and the red limit (60). The cell shows red, and
    // its tooltip names only the red limit.
    QCOMPARE(hot.data(Qt::ForegroundRole).value<QColor>(), kRedLimitText);
    QCOMPARE(hot.data(Qt::ToolTipRole).toString(), QStringLiteral("above red limit 60.0 \u00B0C"));
    const QModelIndex low = table.Model()->index(1, Model::kFirstChannelColumn);  // 8.57 V
    QCOMPARE(low.data(Qt::ForegroundRole).value<QColor>(), kYellowLimitText);
    QCOMPARE(low.data(Qt::ToolTipRole).toString(), QStringLiteral("below yellow limit 9.0 V"));
    QVERIFY(!table.Model()->index(2, Model::kFirstChannelColumn + 2).data(Qt::ForegroundRole).isValid());  // 33 °C
  }

  // SelectionCsv returns the same text that CopySelection puts on the clipboard: the header and
  // then the selected rows.
  void CopiesAndExportsTheSelectionAsCsv() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ThreeRecords());
    MissionTable table(path, {}, nullptr, ".");
    SelectRows(table, 0, 1);
    table.CopySelection();
    const QString expected = QString::fromUtf8(kHeader) + QString::fromUtf8(kFirstRow) + QString::fromUtf8(kSecondRow);
    QCOMPARE(ClipboardCsv(), expected);
    QCOMPARE(table.SelectionCsv(), expected);

    // Ctrl+C on the table does the same.
    QApplication::clipboard()->clear();
    // Ctrl+C reaches the view only in an active window with the view focused, so both are waited
    // for first.
    table.show();
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    table.View()->setFocus();
    QTest::keyClick(table.View(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardCsv(), expected);

    const QString csv = QString::fromStdString(folder.File("selection.csv"));
    // An empty string means the export succeeded. Any other result is the message to show.
    QCOMPARE(table.ExportSelection(csv), QString());
    QCOMPARE(QString::fromStdString(folder.Read("selection.csv")), expected);
    // Exporting over the archive the table reads is refused with a message.
    QVERIFY(table.ExportSelection(QString::fromStdString(path)).contains(QStringLiteral("archive the table reads")));

    // A folder that cannot be written: a message, and the file there is left as it was.
    folder.Write("file", "not a folder");
    // A path under a regular file has no folder to write into.
    const QString nowhere = table.ExportSelection(QString::fromStdString(folder.File("file/selection.csv")));
    QVERIFY2(nowhere.contains(QStringLiteral("nothing was exported")), qPrintable(nowhere));
    ::mkdir(folder.File("locked").c_str(), 0755);
    folder.Write("locked/selection.csv", "old");
    ::chmod(folder.File("locked").c_str(), 0555);
    // Skipped where permission bits do not stop writing, as for a superuser. Otherwise the refused
    // export must leave the old file untouched.
    if (::access(folder.File("locked").c_str(), W_OK) != 0) {
      const QString error = table.ExportSelection(QString::fromStdString(folder.File("locked/selection.csv")));
      QVERIFY2(error.contains(QStringLiteral("nothing was exported")), qPrintable(error));
      QCOMPARE(folder.Read("locked/selection.csv"), std::string("old"));
    }
    ::chmod(folder.File("locked").c_str(), 0755);
  }

  // Copied rows paste into a spreadsheet's columns: text/plain holds them
  // tab-separated, a field with a leading quote quoted as spreadsheets read
  // it (the archive holds no tab or line end in a name); text/csv beside it
  // as the CSV export.
  void CopiesRowsThatPasteIntoColumns() {
    // The third name starts with a quote. So text/plain quotes it and doubles its quotes, while
    // the second name, comma and all, goes into text/plain unquoted because fields are
    // tab-separated.
    const struct {
      std::string station;
      QString tabbed;  // the field in text/plain
      QString csv;     // in text/csv
    } cases[] = {
        {"DL1ABC", "DL1ABC", "DL1ABC"},
        {"Club \"Alpha\", Bonn", "Club \"Alpha\", Bonn", "\"Club \"\"Alpha\"\", Bonn\""},
        {"\"Q\" club", "\"\"\"Q\"\" club\"", "\"\"\"Q\"\" club\""},
    };
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    std::vector<Record> records;
    // Records are one second apart with EDAC i and raw byte 200. Every value except the EDAC
    // matches kFirstRow.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      records.push_back({kStartMs + static_cast<std::int64_t>(i) * 1000, cases[i].station,
                         PayloadOf(static_cast<int>(i), 0x81, 0x42, 200)});
    }
    AddRecords(path, records);
    MissionTable table(path, {}, nullptr, ".");
    QCOMPARE(table.Model()->rowCount(), static_cast<int>(std::size(cases)));
    SelectRows(table, 0, static_cast<int>(std::size(cases)) - 1);
    table.CopySelection();

    // Turns an expected CSV line into its tab-separated form. It only suits lines with no comma
    // inside a field, so the station field is added separately.
    const auto tabbedLine = [](QString csvLine) {
      return csvLine.replace(QLatin1Char(','), QLatin1Char('\t')).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    QString tabbed = tabbedLine(QString::fromUtf8(kHeader));
    QString csv = QString::fromUtf8(kHeader);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // i stays below 10, so "0%1" gives the seconds 00, 01 and 02.
      const QString time = QStringLiteral("2026-12-01 10:00:0%1.000").arg(i);
      const QString values = QStringLiteral("12.62,737.80,-29.00,200.00,6.47,8.99,11.00,%1,81,42").arg(i);
      tabbed += time + QLatin1Char('\t') + cases[i].tabbed + QLatin1Char('\t');
      tabbed += tabbedLine(values + QStringLiteral("\r\n"));
      csv += QStringList({time, cases[i].csv, values}).join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), tabbed);
    QCOMPARE(QString::fromUtf8(copied->data(QStringLiteral("text/csv"))), csv);
  }

  // Scrolling to row 12345 and repainting may fetch at most four pages. The model reads only the
  // pages near what is shown, not all 20000 rows.
  void ReadsOnlyThePagesShown() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    constexpr int kCount = 20000;
    AddRecords(path, ManyRecords(kCount));
    MissionTable table(path, {}, nullptr, ".");
    table.resize(900, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.Model()->rowCount(), kCount);
    table.View()->scrollTo(table.Model()->index(12345, 0));
    QTest::qWait(50);
    table.View()->viewport()->repaint();
    QVERIFY2(table.Model()->FetchedRows() <= 4 * Model::kPageRows, qPrintable(QString::number(table.Model()->FetchedRows())));
    // The default time order puts record i in row i, so row 12345 has EDAC 12345.
    QCOMPARE(table.Model()->index(12345, Model::kEdacColumn).data().toString(), QStringLiteral("12345"));

    // A copy of everything goes through the rows a page at a time, past the cache.
    table.View()->selectAll();
    QString error;
    QVERIFY(!table.SelectionCsv(&error).isNull());
    QCOMPARE(error, QString());
    const QString csv = QString::fromStdString(folder.File("all.csv"));
    QCOMPARE(table.ExportSelection(csv), QString());
    // One line per record plus the header: 20001.
    QCOMPARE(QString::fromStdString(folder.Read("all.csv")).count(QStringLiteral("\r\n")), kCount + 1);

    // Stopped from its progress: the file there is left as it was, nothing of the export beside it.
    const std::string whole = folder.Read("all.csv");
    std::vector<std::uint64_t> written;
    // Returning false from the progress callback stops the export. It stops on the third call,
    // still returns no error, keeps the old file, and leaves no other "all.csv…" file, hidden or
    // not.
    QCOMPARE(table.ExportSelection(csv, [&](std::uint64_t rows, std::uint64_t all) {
      written.push_back(rows);
      return all == kCount && written.size() < 3;
    }), QString());
    QCOMPARE(written.size(), 3u);
    QVERIFY(written[0] < written[1] && written[1] < written[2] && written[2] < kCount);
    QVERIFY(folder.Read("all.csv") == whole);
    QCOMPARE(QDir(QString::fromStdString(folder.Path())).entryList({QStringLiteral("all.csv*")}, QDir::Files | QDir::Hidden).size(), 1);

    // Records that come during an export (the progress lets events run) wait for its end.
    std::uint64_t last = 0;
    // On the first progress call, ten records from an hour earlier are added and announced. The
    // export still writes only the 20000 rows it started with, and the model takes in the new ones
    // after it finishes.
    QCOMPARE(table.ExportSelection(csv, [&](std::uint64_t rows, std::uint64_t) {
      if (last == 0) {
        AddRecords(path, ManyRecords(10, kStartMs - 3'600'000));
        table.ArchiveChanged();
      }
      last = rows;
      return true;
    }), QString());
    QCOMPARE(last, static_cast<std::uint64_t>(kCount));
    QVERIFY(folder.Read("all.csv") == whole);
    QVERIFY(WaitIdle(table));
    // Once the export is over, the model has counted the added records: 20010.
    QCOMPARE(table.Model()->Count(), static_cast<std::uint64_t>(kCount + 10));

    // So does a range the charts came to meanwhile.
    table.View()->selectAll();
    bool ranged = false;
    // std::exchange makes only the first progress call change the range. The export keeps its
    // 20010 rows plus the header, and the table then lists the 100 records in the new range.
    QCOMPARE(table.ExportSelection(csv, [&](std::uint64_t, std::uint64_t) {
      if (!std::exchange(ranged, true)) table.ShowRange({kStartMs, kStartMs + 100'000});
      return true;
    }), QString());
    QCOMPARE(QString::fromStdString(folder.Read("all.csv")).count(QStringLiteral("\r\n")), kCount + 10 + 1);
    QCOMPARE(table.Model()->Count(), std::uint64_t{100});
  }

  // With 1000-row slices, the model holds one slice of the 3000 records. RowBar scrolls over the
  // whole listing, and TopRow is the listing row at the top of the view.
  void ScrollsALongListingInSlices() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ManyRecords(3000));
    MissionTable table(path, {}, nullptr, ".");
    table.Model()->SetSliceRows(1000);
    table.resize(900, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.Model()->rowCount(), 1000);
    QVERIFY(table.RowBar()->isVisible());
    QCOMPARE(table.CountText(), QStringLiteral("3,000 records"));
    auto topEdac = [&] { return table.Model()->index(table.View()->rowAt(0), Model::kEdacColumn).data().toString(); };

    table.RowBar()->setValue(2500);
    QCOMPARE(table.TopRow(), 2500u);
    QCOMPARE(topEdac(), QStringLiteral("2500"));
    QVERIFY(table.Model()->SliceStart() > 0);

    // Rows selected here stay selected when the slice moves away and back.
    const int shown = table.View()->rowAt(0);
    SelectRows(table, shown, shown + 1);
    table.RowBar()->setValue(10);
    QCOMPARE(topEdac(), QStringLiteral("10"));
    QCOMPARE(table.Model()->SliceStart(), 0u);
    QString error;
    // The header and the two selected rows, though neither row is in the current slice.
    QCOMPARE(table.SelectionCsv(&error).count(QStringLiteral("\r\n")), 3);  // out of sight, still selected
    table.RowBar()->setValue(2500);
    QCOMPARE(table.View()->selectionModel()->selectedRows().size(), 2);
    QCOMPARE(table.View()->selectionModel()->selectedRows().first().row(), shown);
    // The second selected row is record 2501, and its EDAC shows as this field.
    QVERIFY(table.SelectionCsv(&error).contains(QStringLiteral(",2501,")));

    // The table's own scrolling moves the slice on at its end, the row bar following.
    table.RowBar()->setValue(0);
    // Far more page-downs than 3000 rows need, so the view must reach the listing's end by moving
    // the slice onward.
    for (int i = 0; i < 2000; ++i) QTest::keyClick(table.View(), Qt::Key_PageDown);
    QCOMPARE(table.RowBar()->value(), table.RowBar()->maximum());
    QCOMPARE(table.TopRow(), static_cast<std::uint64_t>(table.RowBar()->maximum()));
    QCOMPARE(table.Model()->index(table.Model()->rowCount() - 1, Model::kEdacColumn).data().toString(), QStringLiteral("2999"));

    // Ctrl+A: every row of the listing.
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    table.View()->setFocus();
    // Selects all 3000 records, not just the slice, so the export has 3001 lines.
    QTest::keyClick(table.View(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(table.ExportSelection(QString::fromStdString(folder.File("all.csv"))), QString());
    QCOMPARE(QString::fromStdString(folder.Read("all.csv")).count(QStringLiteral("\r\n")), 3001);
  }

  // The new records are later in time than the old ones and are added after them. Scroll position
  // and selected rows stay as they were.
  void FollowsNewRecordsKeepingTheSelection() {
    TempFolder folder;
    const std::string path = folder.File("archive.sqlite");
    AddRecords(path, ManyRecords(300));
    MissionTable table(path, {}, nullptr, ".");
    table.resize(900, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    SelectRows(table, 10, 12);
    const int scrolled = table.View()->verticalScrollBar()->value();

    AddRecords(path, ManyRecords(50, kStartMs + 3'600'000));
    table.ArchiveChanged();
    QCOMPARE(table.Model()->rowCount(), 350);
    QCOMPARE(table.CountText(), QStringLiteral("350 records"));
    QCOMPARE(table.View()->verticalScrollBar()->value(), scrolled);
    QCOMPARE(table.View()->selectionModel()->selectedRows().size(), 3);
    QCOMPARE(table.View()->selectionModel()->selectedRows().first().row(), 10);

    // At the bottom, the table stays at the bottom.
    table.View()->scrollToBottom();
    AddRecords(path, ManyRecords(50, kStartMs + 7'200'000));
    table.ArchiveChanged();
    QCOMPARE(table.Model()->rowCount(), 400);
    QCOMPARE(table.View()->verticalScrollBar()->value(), table.View()->verticalScrollBar()->maximum());

    // Sorted, the records that come during a sort are read once it is done.
    table.View()->horizontalHeader()->setSortIndicator(Model::kEdacColumn, Qt::DescendingOrder);
    // The sort starts at once and is still running when the next 25 records come in.
    QVERIFY(table.Model()->Busy());
    AddRecords(path, ManyRecords(25, kStartMs + 10'800'000));
    table.ArchiveChanged();
    QVERIFY(WaitIdle(table));
    // Reading the late records may start another busy spell, so the row count is polled and
    // idleness is awaited again.
    QTRY_COMPARE(table.Model()->rowCount(), 425);
    QVERIFY(WaitIdle(table));
    // EDAC values are i from each ManyRecords call. The largest is 299, from the first 300
    // records.
    QCOMPARE(table.Model()->index(0, Model::kEdacColumn).data().toString(), QStringLiteral("299"));
  }
};

}  // namespace
}  // namespace kvt::ui

// The moc file included below is what gives this .cpp's Q_OBJECT class its meta-object code.
QTEST_MAIN(kvt::ui::MissionTableTest)
#include "mission_table_test.moc"
