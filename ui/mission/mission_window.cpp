/*
 * A main window over one mission archive, opened read-only: the received passes and a next-passes
 * panel on the left, the trend charts and the status timeline over a record-table slot on the
 * right. ArchiveChanged is the one refresh path: it records the store's data version, rebuilds the
 * sky, pass list, counts and charts, selects the chosen pass again and tells the table. Poll,
 * running once a second only while the window shows, calls it only when that version moved, or
 * opens the archive once its file appears. Chart range changes come back into the date edits and,
 * after a short rest, become RangeChosen through ListInTable, which drops a range equal to the
 * last.
 */
#include "ui/mission/mission_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "decoder/channels.h"
#include "limits/limits_file.h"
#include "ui/file_names.h"
#include "ui/layout_scale.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/pass_list_model.h"
#include "ui/mission/status_timeline.h"
#include "ui/mission/trend_charts.h"

namespace kvt::ui {
namespace {

// How often the window looks whether another program added records, while it shows.
constexpr int kPollMs = 1000;
// How long the charts rest before the table lists their range: a zoom or pan of steps is read once.
constexpr int kTableDelayMs = 300;

// Keys in the INI file at options_.settingsPath; SaveSettings and RestoreSettings must use the
// same ones, and channels are kept 1-based as a comma list such as "1,3".
constexpr char kGeometryKey[] = "mission/geometry";
constexpr char kSplitKey[] = "mission/split";
constexpr char kChartSplitKey[] = "mission/chart-split";
constexpr char kChannelsKey[] = "mission/channels";
constexpr char kStatusKey[] = "mission/status-bits";

// Seconds to UTC, truncated to whole milliseconds: 12.3456 s becomes 12345 ms.
QDateTime Utc(double seconds) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000), Qt::UTC); }

// What the charts show of a pass: the pass with a little room either side.
QCPRange ChartRangeOf(const TimeRange& pass) {
  // Both ends are dereferenced, so callers pass only pass ranges with both set. A 600 s pass gets
  // 5 % = 30 s each side; a 100 s pass would get 5 s, so the 10 s floor applies. ChartsRange
  // compares the shown range with this exact result, so both must compute it alike.
  const double from = static_cast<double>(*pass.fromMs) / 1000.0;
  const double to = static_cast<double>(*pass.toMs) / 1000.0;
  const double margin = std::max((to - from) * 0.05, 10.0);
  return QCPRange(from - margin, to + margin);
}

// Compares both ends as they are, so ListInTable sends nothing when the same range, the whole
// mission's included, comes again.
bool SameRange(const TimeRange& a, const TimeRange& b) { return a.fromMs == b.fromMs && a.toMs == b.toMs; }

}  // namespace

MissionWindow::MissionWindow(Options options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  setWindowFlag(Qt::Window);
  setObjectName(QStringLiteral("missionWindow"));
  setWindowTitle(tr("Mission – %1").arg(QFileInfo(PathText(options_.archivePath)).fileName()));

  passModel_ = new PassListModel(this);
  passModel_->SetLimits(options_.limits);
  passView_ = new QTableView;
  passView_->setObjectName(QStringLiteral("passList"));
  passView_->setModel(passModel_);
  passView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  passView_->setSelectionMode(QAbstractItemView::SingleSelection);
  passView_->verticalHeader()->hide();
  passView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  passView_->horizontalHeader()->setStretchLastSection(true);
  passView_->setWordWrap(false);
  // Widths from the texts' widest forms, so that no row is read to size them (the stations come from the archive).
  const QFontMetrics metrics(passView_->font());
  const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
  passView_->setColumnWidth(PassListModel::StartColumn, metrics.horizontalAdvance(QStringLiteral("2026-12-01 10:00:00")) + padding + 16);
  passView_->setColumnWidth(PassListModel::DurationColumn, metrics.horizontalAdvance(tr("Duration")) + padding);
  passView_->setColumnWidth(PassListModel::RecordsColumn, metrics.horizontalAdvance(QStringLiteral("1,000,000")) + padding);
  for (const int column : {PassListModel::MaxElevationColumn, PassListModel::RiseAzimuthColumn, PassListModel::SetAzimuthColumn}) {
    // These three columns are only as wide as their header texts.
    passView_->setColumnWidth(column, metrics.horizontalAdvance(passModel_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) + padding);
  }
  passView_->setColumnWidth(PassListModel::StationsColumn, metrics.horizontalAdvance(QStringLiteral("DL1ABC, OK2XYZ")) + padding);
  passView_->setToolTip(tr("Choose a pass to see it in the charts; Enter or a double click shows its records in the main window"));
  passCount_ = new QLabel;
  auto* passPanel = new QWidget;
  auto* passLayout = new QVBoxLayout(passPanel);
  passLayout->setContentsMargins(6, 6, 0, 6);
  auto* passTitle = new QLabel(tr("&Passes"));
  passTitle->setBuddy(passView_);
  passLayout->addWidget(passTitle);
  passLayout->addWidget(passView_, 1);
  passLayout->addWidget(passCount_);
  NextPassesPanel::Clock clock = options_.clock;
  // The fallback clock gives seconds since the epoch as a double, the unit Utc and the charts use.
  if (!clock) clock = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  nextPasses_ = new NextPassesPanel(std::move(clock));
  sky_.place = options_.place;
  sky_.minElevationDeg = options_.minElevationDeg;
  nextPasses_->SetSky(sky_);

  rightSplit_ = new QSplitter(Qt::Vertical);
  rightSplit_->addWidget(BuildChartPanel());
  tableSlot_ = new QLabel(tr("The record table of the chosen range shows here."));
  tableSlot_->setObjectName(QStringLiteral("tableSlot"));
  static_cast<QLabel*>(tableSlot_)->setAlignment(Qt::AlignCenter);
  rightSplit_->addWidget(tableSlot_);
  rightSplit_->setStretchFactor(0, 3);
  rightSplit_->setStretchFactor(1, 1);

  // The passes received above, the passes to come below.
  auto* leftSplit = new QSplitter(Qt::Vertical);
  leftSplit->addWidget(passPanel);
  leftSplit->addWidget(nextPasses_);
  leftSplit->setStretchFactor(0, 1);
  leftSplit->setStretchFactor(1, 0);
  leftSplit->setChildrenCollapsible(false);

  mainSplit_ = new QSplitter(Qt::Horizontal);
  mainSplit_->addWidget(leftSplit);
  mainSplit_->addWidget(rightSplit_);
  mainSplit_->setStretchFactor(0, 0);
  mainSplit_->setStretchFactor(1, 1);
  setCentralWidget(mainSplit_);
  // The list's full width: every column, both frame edges and the vertical scroll bar.
  int listWidth = passView_->frameWidth() * 2 + passView_->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < PassListModel::ColumnCount; ++column) listWidth += passView_->columnWidth(column);
  // The list may be dragged narrower, down to half the start column, but never collapses.
  passPanel->setMinimumWidth(passView_->columnWidth(PassListModel::StartColumn) / 2);
  // The whole list where the screen has room; on a small one a third of it (the rest scrolls).
  const int screenWidth = screen() ? screen()->availableGeometry().width() : 1920;
  // Example: listWidth 700 on a 1920-pixel screen gives min(706, 640) = 640, so the sizes are
  // {640, 1280}.
  const int listShown = std::min(listWidth + 6, screenWidth / 3);
  mainSplit_->setSizes({listShown, std::max(screenWidth, 1200) - listShown});

  // Runs after BuildChartPanel; the tab chain and the connections below use the charts, edits and
  // boxes, which must exist by then.
  BuildMenus();

  // The keyboard: passes, then the range, the channels, the status bits.
  QWidget* previous = passView_;
  for (QWidget* next : std::initializer_list<QWidget*>{fromEdit_, toEdit_, wholeButton_}) {
    setTabOrder(previous, next);
    previous = next;
  }
  for (QCheckBox* box : channelBoxes_) {
    setTabOrder(previous, box);
    previous = box;
  }
  setTabOrder(previous, statusBox_);

  // A pass chosen by the user selects its row; the view's focus alone only makes a row current.
  connect(passView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MissionWindow::OnPassChosen);
  // Enter or a double click: the pass the charts show.
  connect(passView_, &QTableView::activated, this, [this](const QModelIndex& index) {
    // The chosen pass, as kept across refreshes, wins over the row activated; the row's range is
    // the fallback.
    if (chosenPass_) emit PassOpened(*chosenPass_);
    else if (index.isValid()) emit PassOpened(passModel_->RangeOf(index.row()));
  });
  connect(charts_, &TrendCharts::RangeShown, this, &MissionWindow::OnRangeShown);
  connect(charts_, &TrendCharts::Loaded, this, &MissionWindow::UpdateTimeline);
  connect(charts_, &TrendCharts::Placed, this, &MissionWindow::UpdateTimeline);
  // Each OnRangeShown restarts the single shot, so zoom steps 100 ms apart list one range, 300 ms
  // after the last.
  tableDelay_.setSingleShot(true);
  tableDelay_.setInterval(kTableDelayMs);
  connect(&tableDelay_, &QTimer::timeout, this, [this] { ListInTable(ChartsRange()); });
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &MissionWindow::Poll);

  resize(1200, 760);
  // Settings first, then FitToScreen, so a remembered size or place is pulled onto the current
  // screen.
  RestoreSettings();
  FitToScreen();
  charts_->SetLimits(options_.limits);
  // Without a path options_.limits, already given to the models above, stays as it is.
  if (!options_.limitsPath.isEmpty()) LimitsChanged();
  OpenArchive();
  // RestoreSettings set the boxes with their signals blocked, so the charts learn the channels
  // here.
  ChannelsToggled();
  passView_->setFocus();
}

// Settings are saved on destruction as well as on hide and close.
MissionWindow::~MissionWindow() { SaveSettings(); }

void MissionWindow::SetTableWidget(QWidget* table) {
  if (!table) return;
  // Sizes are read before the swap and put back only once a share exists (restored or set by the
  // first show); before that showEvent sets it.
  const QList<int> sizes = rightSplit_->sizes();
  QWidget* old = rightSplit_->replaceWidget(1, table);
  // The replaced widget, the placeholder label at first, is deleted via deleteLater.
  if (old) old->deleteLater();
  tableSlot_ = table;
  if (chartSplitRestored_) rightSplit_->setSizes(sizes);
  // The table comes after the status box in the keyboard chain.
  setTabOrder(statusBox_, table);
}

void MissionWindow::SetTable(MissionTable* table) {
  SetTableWidget(table);
  table_ = table;
  // Every RangeChosen reaches the table's ShowRange.
  connect(this, &MissionWindow::RangeChosen, table, &MissionTable::ShowRange);
}

QString MissionWindow::Message() const { return message_->text(); }

void MissionWindow::ShowMessage(const QString& text, bool fault) {
  message_->setText(text);
  // A fault in red; a word on what comes next in the window's own colours.
  message_->setStyleSheet(fault ? QStringLiteral("color: #b00000") : QString());
  message_->setVisible(!text.isEmpty());
}

void MissionWindow::EnableRange(bool records) {
  // Without records there is no range: the edits say so rather than show a made-up date.
  for (QDateTimeEdit* edit : {fromEdit_, toEdit_}) {
    edit->setEnabled(records);
    if (records) continue;
    // Blocked so the reset to the minimum does not reach the edits' listeners as a typed change.
    const QSignalBlocker block(edit);
    edit->setDateTime(edit->minimumDateTime());
  }
  wholeButton_->setEnabled(records);
}

void MissionWindow::FitToScreen() {
  // Within the screen's free area, whatever size or place was remembered (a larger screen's, another screen's).
  const QScreen* shownOn = screen();
  if (!shownOn) return;
  const QRect available = shownOn->availableGeometry();
  // Shrunk by kAssumedFrame so the window with its frame fits the free area.
  resize(size().boundedTo(available.size().shrunkBy(kAssumedFrame)));
  const QSize outer = size().grownBy(kAssumedFrame);
  // Example: free area 0..1919, outer width 1000: x is clamped to 0..920; if the window is wider
  // than the area, max leaves left as the only place.
  move(std::clamp(pos().x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
       std::clamp(pos().y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
}

void MissionWindow::OpenArchive() {
  OpenedArchive opened = ArchiveStore::Open(options_.archivePath, OpenMode::ReadOnly);
  if (!opened.store) {
    EnableRange(false);
    std::error_code unknown;
    // A missing file is not a fault (shown in the plain colours); Poll opens the archive once the
    // file appears.
    if (!std::filesystem::exists(options_.archivePath, unknown)) {
      ShowMessage(tr("No mission archive yet: it fills as logs are opened or received (Settings → Keep in Archive), "
                     "and its passes show here."),
                  false);
    } else {
      ShowMessage(tr("The mission archive cannot be shown: %1").arg(PathText(opened.error)));
    }
    return;
  }
  store_ = std::move(opened.store);
  // Every zoom or pan step of the charts reads the sums again: from memory, once read.
  store_->KeepSumsInMemory(true);
  // The version read now, so the first Poll does not read everything again.
  store_->DataVersion(dataVersion_);
  ShowMessage({});
  ArchiveChanged();
}

void MissionWindow::ArchiveChanged() {
  if (!store_) {
    OpenArchive();
    return;
  }
  store_->DataVersion(dataVersion_);  // what is read now, the poll need not read again
  // Decided before the refresh: an empty list or the last row current means the view should stay
  // at the newest pass.
  const bool atEnd = passModel_->rowCount() == 0 || passView_->currentIndex().row() == passModel_->rowCount() - 1;
  // Whether the charts show exactly the chosen pass's padded view; only then does a grown pass
  // move the charts.
  const bool passShown = chosenPass_ && charts_->ShownRange() == ChartRangeOf(*chosenPass_);
  // New element sets (tle add, tle sync) come as archive changes too.
  const MissionSky sky{options_.place, ReadElementHistory(*store_, options_.norad), options_.minElevationDeg};
  // Sky changes only when the place, element history or elevation differ, so the models are not
  // recomputed on every refresh.
  if (!sky.SameAs(sky_)) {
    sky_ = sky;
    passModel_->SetSky(sky_);
    nextPasses_->SetSky(sky_);
  }
  const QString error = passModel_->Refresh(store_.get());
  ShowMessage(error.isEmpty() ? QString() : tr("The mission archive cannot be read: %1").arg(error));
  const int passes = passModel_->rowCount();
  std::uint64_t records = 0;
  // The records total is the sum of the passes' counts.
  for (int row = 0; row < passes; ++row) records += passModel_->Pass(row).count;
  const QString recordsText = QLocale().toString(static_cast<qulonglong>(records));
  passCount_->setText(passes == 1 ? tr("1 pass, %1 records").arg(recordsText)
                                  : tr("%1 passes, %2 records").arg(QLocale().toString(passes), recordsText));
  charts_->SetArchive(store_.get(), passModel_->Mission());
  KeepChosenPass(passShown);
  if (table_) table_->ArchiveChanged();
  EnableRange(passModel_->Mission().has_value());
  if (atEnd && passes > 0 && !passView_->currentIndex().isValid()) passView_->scrollToBottom();
}

void MissionWindow::KeepChosenPass(bool follow) {
  if (!chosenPass_) return;
  // Found by its start in milliseconds, since the end grows as records come.
  const int row = passModel_->RowHolding(*chosenPass_->fromMs);
  const int rowBefore = passView_->currentIndex().row();
  // OnPassChosen ignores the selection changes made between these two lines.
  reselecting_ = true;
  if (row < 0) passView_->selectionModel()->clearSelection();
  else passView_->selectionModel()->setCurrentIndex(passModel_->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  reselecting_ = false;
  // The pass is gone (merged or removed): selection and choice are dropped.
  if (row < 0) {
    chosenPass_.reset();
    return;
  }
  // Passes came above it: it stays in sight.
  if (row != rowBefore) passView_->scrollTo(passModel_->index(row, 0));
  const TimeRange range = passModel_->RangeOf(row);
  if (SameRange(range, *chosenPass_)) return;
  // Following, the charts show the grown pass; else only the kept range is updated, and the user's
  // view stays.
  if (follow) ShowPass(range);
  else chosenPass_ = range;
}

void MissionWindow::Poll() {
  if (!store_) {
    std::error_code ignored;
    if (std::filesystem::exists(options_.archivePath, ignored)) OpenArchive();
    return;
  }
  std::int64_t version = 0;
  // A read error (a non-empty string) or the same version leaves everything as it is.
  if (!store_->DataVersion(version).empty() || version == dataVersion_) return;
  dataVersion_ = version;
  ArchiveChanged();
}

void MissionWindow::LimitsChanged() {
  if (options_.limitsPath.isEmpty()) {
    SetLimits(options_.limits);
    return;
  }
  // The path as the file system's bytes.
  const LimitsFile file = ReadLimitsFile(QFile::encodeName(options_.limitsPath).toStdString());
  if (!file.error.empty()) {
    ShowMessage(tr("The limits in \"%1\" cannot be read: %2").arg(options_.limitsPath, QString::fromStdString(file.error)));
    return;
  }
  SetLimits(file.limits);
}

void MissionWindow::SetStation(std::optional<orbit::Place> place, long norad, double minElevationDeg) {
  options_.place = place;
  options_.norad = norad;
  options_.minElevationDeg = minElevationDeg;
  if (store_) {
    ArchiveChanged();
    return;
  }
  // Without an archive the sky has no element history (nullptr), only the place and elevation.
  sky_ = MissionSky{place, nullptr, minElevationDeg};
  nextPasses_->SetSky(sky_);
}

void MissionWindow::SetLimits(const Limits& limits) {
  options_.limits = limits;
  passModel_->SetLimits(limits);
  charts_->SetLimits(limits);
}

void MissionWindow::ChannelsToggled() {
  std::vector<int> channels;
  // Channels are 0-based here; the settings keep them 1-based.
  for (int c = 0; c < kChannelCount; ++c) {
    if (channelBoxes_[static_cast<std::size_t>(c)]->isChecked()) channels.push_back(c);
  }
  charts_->SetChannels(std::move(channels));
}

void MissionWindow::RangeEdited() {
  const double from = static_cast<double>(fromEdit_->dateTime().toMSecsSinceEpoch()) / 1000.0;
  const double to = static_cast<double>(toEdit_->dateTime().toMSecsSinceEpoch()) / 1000.0;
  const QCPRange shown = charts_->ShownRange();
  // Only a change the user typed moves the view (the edits show the range rounded to seconds).
  if (std::abs(from - shown.lower) < 1 && std::abs(to - shown.upper) < 1) return;
  if (to > from) {
    charts_->ShowRange(from, to);
    ListInTable(ChartsRange());
  }
}

// Blocked so writing the edits does not come back as RangeEdited; the third argument is not used.
void MissionWindow::OnRangeShown(double fromSeconds, double toSeconds, bool) {
  const QSignalBlocker blockFrom(fromEdit_);
  const QSignalBlocker blockTo(toEdit_);
  fromEdit_->setDateTime(Utc(fromSeconds));
  toEdit_->setDateTime(Utc(toSeconds));
  tableDelay_.start();
}

void MissionWindow::OnPassChosen() {
  if (reselecting_) return;
  const QModelIndexList rows = passView_->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    chosenPass_.reset();
    return;
  }
  // Single selection, so the first row is the only one.
  ShowPass(passModel_->RangeOf(rows.front().row()));
}

void MissionWindow::ShowPass(const TimeRange& range) {
  chosenPass_ = range;
  const QCPRange view = ChartRangeOf(range);
  charts_->ShowRange(view.lower, view.upper);
  ListInTable(range);
}

void MissionWindow::ListInTable(const TimeRange& range) {
  // A pending delay is stopped, so a later timeout cannot replace this range.
  tableDelay_.stop();
  if (SameRange(range, listed_)) return;
  listed_ = range;
  emit RangeChosen(range);
}

TimeRange MissionWindow::ChartsRange() const {
  // All shown: the empty range, the whole mission.
  if (charts_->ShowsAll()) return {};
  const QCPRange shown = charts_->ShownRange();
  // The charts show the pass's padded view: the table lists the pass itself, not its margins.
  if (chosenPass_ && shown == ChartRangeOf(*chosenPass_)) return *chosenPass_;
  // Both ends in, as the charts read them.
  return {static_cast<std::int64_t>(std::floor(shown.lower * 1000)),
          static_cast<std::int64_t>(std::ceil(shown.upper * 1000)) + 1};
}

void MissionWindow::UpdateTimeline() {
  // Nothing to draw while the timeline is hidden and the status box is off.
  if (!timeline_->isVisible() && !statusBox_->isChecked()) return;
  const QCPRange shown = charts_->ShownRange();
  timeline_->SetAxis(charts_->PlotLeft(), charts_->PlotWidth(), shown.lower, shown.upper);
  timeline_->SetSamples(charts_->StatusSamples(), charts_->StatusMessage());
}

void MissionWindow::ZoomBy(double factor) {
  const QCPRange shown = charts_->ShownRange();
  // Example: 100..200 with factor 0.5 gives half 25, so 125..175 around the same centre.
  const double half = shown.size() * factor / 2;
  charts_->ShowRange(shown.center() - half, shown.center() + half);
}

void MissionWindow::PanBy(double fraction) {
  const QCPRange shown = charts_->ShownRange();
  // Example: 100..200 with fraction 0.1 gives step 10, so 110..210.
  const double step = shown.size() * fraction;
  charts_->ShowRange(shown.lower + step, shown.upper + step);
}

void MissionWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Polling runs only while the window shows; hideEvent stops it.
  poll_.start();
  // Until the user moves the splitter: the charts above take three fifths, the table the rest.
  if (!chartSplitRestored_) {
    chartSplitRestored_ = true;
    const int height = rightSplit_->height();
    // Example: height 500 gives 300 for the charts and 200 for the table.
    rightSplit_->setSizes({height * 3 / 5, height - height * 3 / 5});
  }
}

void MissionWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  poll_.stop();
  SaveSettings();
}

void MissionWindow::closeEvent(QCloseEvent* event) {
  SaveSettings();
  QMainWindow::closeEvent(event);
}

void MissionWindow::SaveSettings() const {
  // Without a settings path nothing is written.
  if (options_.settingsPath.isEmpty()) return;
  QSettings settings(options_.settingsPath, QSettings::IniFormat);
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kSplitKey, mainSplit_->saveState());
  settings.setValue(kChartSplitKey, rightSplit_->saveState());
  QStringList channels;
  for (int c = 0; c < kChannelCount; ++c) {
    if (channelBoxes_[static_cast<std::size_t>(c)]->isChecked()) channels << QString::number(c + 1);
  }
  settings.setValue(kChannelsKey, channels.join(QLatin1Char(',')));
  settings.setValue(kStatusKey, statusBox_->isChecked());
}

void MissionWindow::RestoreSettings() {
  // Defaults when nothing is kept: only channel 1, status bits off.
  QString channels = QStringLiteral("1");
  bool status = false;
  if (!options_.settingsPath.isEmpty()) {
    QSettings settings(options_.settingsPath, QSettings::IniFormat);
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    mainSplit_->restoreState(settings.value(kSplitKey).toByteArray());
    // restoreState gives false when no share was kept, and showEvent then sets three fifths.
    chartSplitRestored_ = rightSplit_->restoreState(settings.value(kChartSplitKey).toByteArray());
    channels = settings.value(kChannelsKey, channels).toString();
    status = settings.value(kStatusKey, false).toBool();
  }
  // SkipEmptyParts: a saved empty list checks no channel.
  const QStringList chosen = channels.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (int c = 0; c < kChannelCount; ++c) {
    // Blocked so each box changes quietly; the constructor calls ChannelsToggled once afterwards.
    const QSignalBlocker block(channelBoxes_[static_cast<std::size_t>(c)]);
    channelBoxes_[static_cast<std::size_t>(c)]->setChecked(chosen.contains(QString::number(c + 1)));
  }
  statusBox_->setChecked(status);
}

}  // namespace kvt::ui
