/*
 * Builds a small two-pass archive in the work folder, opens the mission record table over it with
 * example limits, sorts and selects rows, and saves the table as a picture. A second scene shows
 * the Limits dialog with the same limits and saves that. Each scene shows its widget, waits until
 * it is exposed, lets events settle, grabs the widget's own rendering and writes the PNG, printing
 * its path and size or an error. ExampleLimits feeds both scenes, so the table's marks and the
 * dialog's values agree.
 */
#include "tools/screenshot/mission_scenes.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTableView>
#include <QTest>

#include <cstdio>

#include "archive/archive_store.h"
#include "ui/dialogs/limits_dialog.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/record_table_model.h"
#include "tools/frame_kit.h"
#include "tools/pass_model.h"
#include "tools/random_source.h"

namespace kvt::screenshot {
namespace {

// 2026-12-01 09:58:00 UTC.
constexpr std::int64_t kPassStartMs = 1796119080000;
// Pass 0 is heard by the first entry and pass 1 by the second; the second entry also hears the
// duplicates of pass 0.
constexpr const char* kStations[] = {"QX7ZZ", "DL1ABC"};

// Limits a team might watch, with some of the sample passes beyond them.
Limits ExampleLimits() {
  // Any channel or bound not set below keeps its default value. Channel 0 gets all four bounds,
  // channel 1 only high ones, and channel 5 only yellow ones.
  Limits limits;
  limits[0] = {11.0, 11.5, 12.8, 13.2};
  limits[1].yellowHigh = 250.0;
  limits[1].redHigh = 400.0;
  limits[2] = {-20.0, -10.0, 14.2, 14.5};
  limits[5].yellowLow = 8.0;
  limits[5].yellowHigh = 8.5;
  return limits;
}

// Two passes as two stations hear them: a frame every five seconds, every
// third frame of the first pass heard by the second station too.
bool MakeArchive(const std::string& path) {
  OpenedArchive opened = ArchiveStore::Open(path);
  if (!opened.store) return false;
  std::string error;
  // A failing Begin leaves `error` set, so both loops are skipped and the function returns false.
  ArchiveStore::Batch batch = opened.store->Begin(error);
  logmaker::RandomSource random(7);
  std::int64_t offset = 0;
  for (int pass = 0; pass < 2 && error.empty(); ++pass) {
    logmaker::PassModel model(random);
    // Pass 1 starts 100 minutes (6,000,000 ms) after pass 0.
    const std::int64_t startMs = kPassStartMs + pass * 100 * 60'000LL;
    for (int i = 0; i < 120 && error.empty(); ++i) {
      // The seeded source makes every run produce the same times and telemetry.
      const std::int64_t ms = startMs + i * 5000 + static_cast<std::int64_t>(random.Below(400));
      // The model is asked for the state at the frame's nominal time, so frame 12 reads it at 60
      // s.
      const auto ax25 = logmaker::TelemetryAx25(model.TelemetryAt(i * 5.0));
      error = batch.Add(Reception{ms, ax25, kStations[pass], "screenshot", offset++});
      // Frames 0, 3, …, 117 add 40 copies 700 ms later. That gives 160 receptions for pass 0 and
      // 120 for pass 1, with offsets 0 to 279.
      if (error.empty() && pass == 0 && i % 3 == 0) error = batch.Add(Reception{ms + 700, ax25, kStations[1], "screenshot", offset++});
    }
  }
  // Commit runs only when every Add succeeded.
  return error.empty() && batch.Commit().empty();
}

bool Save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
  return true;
}

void Settle() {
  // Runs a fixed number of event rounds so queued layout and paint work finishes before a grab.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

}  // namespace

bool SaveMissionTable(const QString& workFolder, const QString& picture) {
  const std::string archive = (workFolder + QStringLiteral("/archive.sqlite")).toStdString();
  if (!MakeArchive(archive)) {
    std::fprintf(stderr, "kvt-window-screenshot: cannot make the archive for the table\n");
    return false;
  }
  ui::MissionTable table(archive, ExampleLimits());
  table.setWindowTitle(QStringLiteral("Records"));
  table.resize(1520, 520);
  table.show();
  if (!QTest::qWaitForWindowExposed(&table)) return false;
  // Sorted by Base Temp, hottest first, two rows selected.
  table.View()->horizontalHeader()->setSortIndicator(ui::RecordTableModel::kFirstChannelColumn + 2, Qt::DescendingOrder);
  // Sorting runs in the model, so the selection waits until it is no longer busy. After 20 s
  // without that, the scene gives up.
  if (!QTest::qWaitFor([&] { return !table.Model()->Busy(); }, 20'000)) return false;
  // Rows 3 and 4 of the sorted order, spanning every column.
  const QItemSelection rows(table.Model()->index(3, 0), table.Model()->index(4, ui::RecordTableModel::kColumnCount - 1));
  table.View()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
  Settle();
  return Save(table.grab(), picture);
}

bool SaveLimitsDialog(const QString& picture) {
  // The usual place of a station's limits; the dialog writes it only on OK.
  ui::LimitsDialog dialog(ExampleLimits(), nullptr, QStringLiteral("/home/station/.config/zevorin-kvt/limits.ini"));
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return false;
  Settle();
  return Save(dialog.grab(), picture);
}

}  // namespace kvt::screenshot
