// The main window and the mission archive: Settings → Keep in Archive puts
// every log the window opens (an import's log too) and every frame it
// receives into the archive, as the command line's --archive does; and the
// archive's records of a time range can be shown in the record view and the
// chart, as after a load (the mission view asks for a pass's records so).

#include <QAction>

#include <cstdint>
#include <optional>
#include <string>

#include "base/utc_time.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

// "2026-12-01 10:00:00" of a record's time.
std::string DateAndTime(std::int64_t unixMilliseconds) { return kvt::TableTime(unixMilliseconds).substr(0, 19); }

// What the path box says of records shown from the archive: "archive:
// 2026-12-01 10:00:00 to 10:12:00 UTC" (the date once when both ends share it).
QString ArchivedRangeText(std::optional<std::int64_t> firstMs, std::optional<std::int64_t> lastMs) {
  if (!firstMs || !lastMs) return QStringLiteral("archive: no records in this range");
  const std::string first = DateAndTime(*firstMs);
  std::string last = DateAndTime(*lastMs);
  if (last.compare(0, 10, first, 0, 10) == 0) last.erase(0, 11);
  return QStringLiteral("archive: %1 to %2 UTC").arg(QString::fromStdString(first), QString::fromStdString(last));
}

}  // namespace

kvt::ArchiveStore* MainWindow::ArchiveToKeepIn(bool live) {
  if (!archive_.On()) return nullptr;
  std::string error;
  kvt::ArchiveStore* store = archive_.Store(error);
  if (!store) TellArchiveFailure(error, live);
  return store;
}

void MainWindow::TellArchiveFailure(const std::string& failure, bool live) {
  if (!archive_.News(failure)) return;
  const QString text = QStringLiteral("Not kept in the archive: %1. Settings \u2192 Keep in Archive switches the archive off.")
                           .arg(PathText(failure));
  if (live) {
    messageBoxes_.ShowNoticeAside(this, text);
  } else {
    messageBoxes_.ShowNotice(this, text);
  }
}

void MainWindow::OnKeepInArchive(bool on) {
  archive_.SetOn(on);
  UserConfig().SetKeepInArchive(on);
}

bool MainWindow::ShowArchivedRecords(const kvt::TimeRange& range) {
  if (Loading()) return false;  // the table is the load's
  std::string error;
  kvt::ArchiveStore* store = archive_.Store(error);
  if (!store) {
    messageBoxes_.ShowNotice(this, QStringLiteral("The archive cannot be read: %1.").arg(PathText(error)));
    return false;
  }

  // The table starts anew, as for a load, each record under its time as a log's timestamp gives it.
  chartPanel_->Chart()->SetSeries({});
  records_.Clear();
  ++charted_.loadNumber;
  std::optional<std::int64_t> firstMs;
  std::optional<std::int64_t> lastMs;
  std::string timestamp;
  error = store->ForEachRecord(range, false, [&](const kvt::ArchivedRecord& record) {
    timestamp = record.timeMs ? kvt::ReceptionText(*record.timeMs) : std::string();
    if (record.timeMs) {
      if (!firstMs) firstMs = record.timeMs;
      lastMs = record.timeMs;
    }
    records_.Append(record.payload, timestamp);
    return true;
  });

  logPath_.clear();  // no log: Export Chart proposes its own name
  ShowChannelNames();
  kvt::LoadSummary summary;
  summary.result = kvt::LoadResult::Finished;
  ShowLoadEnd(summary);
  bottomBar_->ShowPath(ArchivedRangeText(firstMs, lastMs));
  if (!error.empty()) {
    messageBoxes_.ShowNotice(this, QStringLiteral("The archive could not be read to the end: %1.").arg(PathText(error)));
    return false;
  }
  return true;
}

}  // namespace kvt::ui
