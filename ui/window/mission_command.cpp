/*
 * Opens and keeps the mission window for the run. Open makes the window and its MissionTable once,
 * wires the limits command's changes to both, passes the window's opened passes on as this
 * object's PassOpened, and lets Export Selection follow the table's selection; each later Open
 * only refreshes the station and brings the window to the front. ArchiveChanged and StationChanged
 * do nothing until the window exists. Exporting asks for a path, then writes the selection under a
 * progress dialog that can cancel it.
 */
#include "ui/window/mission_command.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QTableView>

#include <algorithm>

#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/file_names.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/mission_window.h"
#include "ui/user_config.h"
#include "ui/window/limits_command.h"

namespace kvt::ui {
namespace {

constexpr char kSelectionExportFilter[] = "CSV Table (*.csv)|*.csv";
// The progress bar runs 0..1000 and the written rows are scaled onto it, so row counts far beyond
// int still fit the bar.
constexpr int kProgressSteps = 1000;
// The progress dialog appears only when the export lasts longer than this many milliseconds.
constexpr int kProgressAfterMs = 700;

// The sharing settings' position is the station's place; the window asks for no height.
std::optional<orbit::Place> StationPlace(const kvt::ShareSettings& sharing) {
  // A place needs both coordinates; with either missing the window gets no station place.
  if (!sharing.latitude || !sharing.longitude) return std::nullopt;
  return orbit::Place{*sharing.latitude, *sharing.longitude, 0};
}

}  // namespace

QString MissionSettingsPath() { return QDir(UserConfigFolder()).filePath(QStringLiteral("mission.conf")); }

MissionCommand::MissionCommand(QAction* action, Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  connect(action, &QAction::triggered, this, &MissionCommand::Open);
}

MissionCommand::~MissionCommand() = default;

void MissionCommand::Open() {
  if (!window_) {
    MissionWindow::Options options;
    // The archive path is read once, here, and the same path goes to both the window and the
    // table.
    const std::string archive = sources_.archivePath();
    options.archivePath = archive;
    options.limits = sources_.limits->Current();
    options.settingsPath = MissionSettingsPath();
    window_ = std::make_unique<MissionWindow>(options);
    table_ = new MissionTable(archive, options.limits);
    window_->SetTable(table_);

    connect(sources_.limits, &LimitsCommand::LimitsChanged, window_.get(), &MissionWindow::SetLimits);
    connect(sources_.limits, &LimitsCommand::LimitsChanged, table_, &MissionTable::SetLimits);
    connect(window_.get(), &MissionWindow::PassOpened, this, &MissionCommand::PassOpened);
    QAction* exportAction = window_->exportSelectionAction();
    connect(exportAction, &QAction::triggered, this, &MissionCommand::ExportSelection);
    // Export Selection… waits for a selection.
    const auto followSelection = [this, exportAction] { exportAction->setEnabled(table_->HasSelection()); };
    connect(table_->View()->selectionModel(), &QItemSelectionModel::selectionChanged, this, followSelection);
    // Run once now so the action starts disabled when the new table has no selection.
    followSelection();
  }
  // Runs on every Open, including the first, so the window shows the current sharing position,
  // NORAD id and minimum elevation.
  StationChanged();  // the settings may have changed since the window was made
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void MissionCommand::Close() {
  if (window_) window_->close();
}

void MissionCommand::ArchiveChanged() {
  if (!window_) return;
  window_->ArchiveChanged();
}

void MissionCommand::StationChanged() {
  if (!window_) return;
  const kvt::ShareSettings sharing = UserConfig().Sharing();
  window_->SetStation(StationPlace(sharing), sharing.noradId, UserConfig().PassMinElevation());
}

void MissionCommand::ExportSelection() {
  if (!table_->HasSelection()) return;
  const QString folder = UserConfig().LastOpenFolder();
  const QString suggestion = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(QStringLiteral("records.csv"));
  const QString path = sources_.files->ChooseExportPath(window_.get(), QStringLiteral("Export Selection"), suggestion,
                                                        QString::fromLatin1(kSelectionExportFilter));
  if (path.isEmpty()) return;
  // A long selection (millions of rows) takes a while: a progress with a way
  // out, shown after a moment; the windows wait meanwhile, their events run.
  QProgressDialog progress(tr("Exporting the selected records\u2026"), tr("Cancel"), 0, kProgressSteps, window_.get());
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(kProgressAfterMs);
  // The dialog does not close itself on reaching its maximum; it is closed explicitly after the
  // export returns.
  progress.setAutoClose(false);
  // The callback scales rows written onto the bar, e.g. 250000 of 1000000 rows gives 250; a zero
  // row count divides by 1. It answers false once Cancel was pressed.
  const QString failure = table_->ExportSelection(path, [&](std::uint64_t written, std::uint64_t rows) {
    progress.setValue(static_cast<int>(written * kProgressSteps / std::max<std::uint64_t>(rows, 1)));
    return !progress.wasCanceled();
  });
  progress.close();
  // An empty text means the export succeeded; anything else is shown as a notice.
  if (!failure.isEmpty()) sources_.boxes->ShowNotice(window_.get(), failure);
}

}  // namespace kvt::ui
