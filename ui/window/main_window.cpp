#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "decoder/channels.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window/layout_placements.h"
#include "ui/timestamp_text.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/text_box.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/info_window.h"
#include "ui/window/limits_command.h"
#include "ui/window/mission_command.h"
#include "ui/window/pass_reception.h"
#include "ui/window/record_bar.h"
#include "ui/window/sound_reception.h"
#include "ui/window/status_panel.h"
#include "ui/window/telemetry_panel.h"

namespace kvt::ui {

MainWindow::MainWindow(FileDialog* dialog, MessageBoxes* boxes, QWidget* parent)
    : QMainWindow(parent),
      ownDialog_(dialog ? nullptr : std::make_unique<FileDialog>()),
      ownBoxes_(boxes ? nullptr : std::make_unique<MessageBoxes>()),
      fileDialog_(dialog ? *dialog : *ownDialog_),
      messageBoxes_(boxes ? *boxes : *ownBoxes_) {
  loadSettings_.decimalMark = QLocale().decimalPoint().toStdString();
  // Before the menus read the recent logs from it.
  const std::optional<QString> userConfigNotice = SetAsideTooLargeUserConfig();
  const UserConfig config;
  archive_.SetOn(config.KeepInArchive());
  archive_.SetPath(config.ArchivePath());
  BuildControls();
  BuildMenus();
  chartPanel_->Chart()->SetDecimalMark(Utf8(loadSettings_.decimalMark));
  chartPanel_->Chart()->SetEmptyText(NoLogText());
  ConnectHandlers();
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

  OnStartUp();
  if (userConfigNotice) messageBoxes_.ShowNotice(this, *userConfigNotice);
  ApplyLayoutScale(1.0);
  FitToScreen(true);
  // The record keys work wherever the focus is in this window.
  qApp->installEventFilter(this);
}

QString MainWindow::NoLogText() {
  return QStringLiteral("No records to chart: open a log with File \u2192 Open, or drop a log file here.");
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);  // the panels it looks at go first
  reception_.reset();  // while the controls it shows its end in are there
  soundReception_.reset();
}

void MainWindow::ConnectHandlers() {
  connect(recordBar_, &RecordBar::Scrolled, this, &MainWindow::OnRecordScrolled);
  connect(logArchiver_.get(), &LogArchiver::Archived, this, [this](qint64 added) {
    if (added > 0) emit RecordsArchived();
  });
  connect(logArchiver_.get(), &LogArchiver::Failed, this,
          [this](const QString& failure) { TellArchiveFailure(failure.toStdString(), false); });
  connect(recordBar_, &RecordBar::CounterClicked, this, &MainWindow::FollowNewest);
  connect(telemetryPanel_, &TelemetryPanel::ChannelChosen, this, [this](int channel) { SelectChannel(channel); });
  connect(chartPanel_->Chart(), &ChannelChart::RowClicked, this, &MainWindow::OnPointClicked);
  connect(chartPanel_->Chart(), &ChannelChart::FilesDropped, this, &MainWindow::OnFilesDropped);
  connect(menus_.open, &QAction::triggered, this, &MainWindow::OnOpen);
  connect(menus_.openOtherStation, &QAction::triggered, this, &MainWindow::OnOpenOtherStation);
  connect(menus_.import, &QAction::triggered, this, &MainWindow::OnImport);
  connect(menus_.receive, &QAction::triggered, this, &MainWindow::OnReceive);
  connect(menus_.stopReceiving, &QAction::triggered, this, &MainWindow::OnStopReceiving);
  connect(menus_.receiveSound, &QAction::triggered, this, &MainWindow::OnReceiveSound);
  connect(menus_.decodeRecording, &QAction::triggered, this, &MainWindow::OnDecodeRecording);
  connect(menus_.share, &QAction::triggered, this, &MainWindow::OnShareFrames);
  connect(menus_.exportChart, &QAction::triggered, this, &MainWindow::OnExportChart);
  connect(menus_.exit, &QAction::triggered, this, &MainWindow::OnExit);
  connect(menus_.info, &QAction::triggered, this, &MainWindow::OnInfo);
  connect(menus_.axisChoice, &QActionGroup::triggered, this, &MainWindow::OnAxisChosen);
  connect(menus_.keepInArchive, &QAction::toggled, this, &MainWindow::OnKeepInArchive);
  connect(menus_.station, &QAction::triggered, this, &MainWindow::OnStation);
  connect(bottomBar_->CommentBox(), &QLineEdit::textChanged, this, &MainWindow::OnCommentChanged);
  connect(menus_.reportSwitch, &QAction::toggled, this, [this](bool on) { loadSettings_.reportsOn = on; });
  // Settings → Limits…: the telemetry values are marked by the limits of limits.ini.
  auto* limits = new LimitsCommand(menus_.limits, this);
  connect(limits, &LimitsCommand::LimitsChanged, telemetryPanel_, &TelemetryPanel::SetLimits);
  telemetryPanel_->SetLimits(limits->Current());
  // Settings → Receive During Passes…: on, the window receives each pass by itself.
  new PassReception(*this, menus_.receiveDuringPasses, {}, this);
  // View → Mission…: it follows what the window archives; a pass opened there shows here.
  auto* mission = new MissionCommand(
      menus_.mission, {[this] { return archive_.Path(); }, limits, &fileDialog_, &messageBoxes_}, this);
  connect(this, &MainWindow::RecordsArchived, mission, &MissionCommand::ArchiveChanged);
  connect(mission, &MissionCommand::PassOpened, this, [this](const kvt::TimeRange& range) {
    if (!ShowArchivedRecords(range)) return;
    raise();
    activateWindow();
  });
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;
  // The window follows when it is moved to another screen.
  if (QWindow* handle = windowHandle()) {
    connect(handle, &QWindow::screenChanged, this, &MainWindow::OnScreenChanged, Qt::UniqueConnection);
  }
  FitToScreen(false);
}

void MainWindow::OnScreenChanged() { FitToScreen(true); }

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A window manager frames the window after it shows: where the frame
  // turns out taller than assumed, the window shrinks or moves to stay whole.
  if (isVisible() && !screen()->availableGeometry().contains(frameGeometry())) FitToScreen(false);
}

void MainWindow::ShowChannelNames() { telemetryPanel_->ShowChannelNames(); }

void MainWindow::ClearRecordView() {
  telemetryPanel_->Clear();
  for (StatusPanel* panel : statusPanels_) panel->ShowNoBits();
  recordBar_->Clear();
}

void MainWindow::ShowRecord(int n) {
  const kvt::TelemetryRecord record = records_.Record(n);
  if (n >= 1 && n <= RecordCount()) {
    telemetryPanel_->ShowRecord(record);
    statusPanels_[0]->ShowBits(static_cast<std::uint8_t>(record.statusLow));
    statusPanels_[1]->ShowBits(static_cast<std::uint8_t>(record.statusHigh));
  } else {
    // The empty slot ("#1 / 0") shows its zeros, but no record: nothing looks like an alarm.
    telemetryPanel_->ShowEmptySlot();
    for (StatusPanel* panel : statusPanels_) panel->ShowNoBits();
  }
  recordBar_->ShowRecord(record);
  chartPanel_->Chart()->SetMarkedRow(n);
}

void MainWindow::OnRecordScrolled(int value) {
  // Scrolled back, the view stays; at the newest record it follows again.
  if (Receiving()) receptionView_.following = value >= recordBar_->Last();
  ShowCounter();
  if (value > 0) ShowRecord(value);
}

void MainWindow::ShowCounter() { recordBar_->ShowCounter(RecordCount()); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys typed into the comment box are the user's text, and the menu bar
  // has its own use for the arrows.
  if (!widget || widget->window() != this || widget == bottomBar_->CommentBox() || qobject_cast<QMenuBar*>(widget)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  return recordBar_->Step(key->key());
}

void MainWindow::SelectChannel(int index, bool keepRange) {
  if (index < 0 || index >= kChannelCount) return;
  telemetryPanel_->MarkChannel(index);
  ChartChannel(index, keepRange);
}

void MainWindow::ChartChannel(int channel, bool keepRange) {
  chartPanel_->ShowChannel(channel);
  ChannelChart::Series series;
  // The chart reads the values from the table as it draws: no copy of them.
  series.rows = records_.Count();
  series.value = [this, channel](int row) { return records_.Value(row, channel); };
  series.name = Utf8(Channels[channel].Name);
  series.unit = Utf8(Channels[channel].Unit);
  series.label = [this](int row) { return RowLabelText(records_.Timestamp(row), row); };
  series.when = [this](int row) { return TimestampBoxText(records_.Timestamp(row)); };
  series.times = records_.Times();
  // Another channel of the same records keeps the part of the chart the user zoomed to.
  ChannelChart* chart = chartPanel_->Chart();
  chart->SetSeries(std::move(series), keepRange && charted_.load == charted_.loadNumber);
  chart->SetMarkedRow(recordBar_->ScrollingEnabled() ? recordBar_->Current() : 0);
  charted_.load = charted_.loadNumber;
  charted_.channel = channel;
  menus_.byTime->setEnabled(chart->HasTimes());
}

void MainWindow::ShowLoadEnd(const kvt::LoadSummary& summary) {
  recordBar_->EnableScrolling();
  recordBar_->SetRecordCount(RecordCount());
  ShowCounter();
  ShowRecord(recordBar_->Current());
  // A finished load charts channel 0; an aborted one the channel charted before.
  const bool finished = summary.result == kvt::LoadResult::Finished;
  SelectChannel(finished || charted_.channel < 0 ? 0 : charted_.channel, false);
}

void MainWindow::OnPointClicked(int row) {
  // The scroll bar moves to the record and its change handler shows it.
  if (recordBar_->Reaches(row)) {
    recordBar_->ScrollTo(row);
  } else {
    ShowRecord(row);  // a row the scroll bar cannot reach yet (a load is running)
  }
}

void MainWindow::OnAxisChosen() {
  chartPanel_->Chart()->SetAxis(menus_.byTime->isChecked() ? ChannelChart::Axis::ReceptionTime
                                             : ChannelChart::Axis::RecordNumber);
}

}  // namespace kvt::ui
