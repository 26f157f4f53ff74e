#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <climits>

#include "base/number_format.h"
#include "decoder/channels.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/timestamp_text.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/lamp.h"
#include "ui/widgets/text_box.h"
#include "ui/widgets/thumb_style.h"
#include "ui/window/info_window.h"
#include "ui/window/status_panel.h"
#include "ui/window/telemetry_panel.h"

namespace kvt::ui {
namespace {

// Records one press of Page Up or Page Down steps over.
constexpr int kRecordsPerPage = 10;
// The keys that step through the records, and how far.
constexpr struct {
  int key;
  int step;  // INT_MIN and INT_MAX: to the first and the last record
} kRecordKeys[] = {
    {Qt::Key_Left, -1},   {Qt::Key_Up, -1},
    {Qt::Key_Right, 1},   {Qt::Key_Down, 1},
    {Qt::Key_PageUp, -kRecordsPerPage}, {Qt::Key_PageDown, kRecordsPerPage},
    {Qt::Key_Home, INT_MIN}, {Qt::Key_End, INT_MAX},
};

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

MainWindow::MainWindow(FileDialog* dialog, MessageBoxes* boxes, QWidget* parent)
    : QMainWindow(parent),
      ownDialog_(dialog ? nullptr : std::make_unique<FileDialog>()),
      ownBoxes_(boxes ? nullptr : std::make_unique<MessageBoxes>()),
      fileDialog_(dialog ? *dialog : *ownDialog_),
      messageBoxes_(boxes ? *boxes : *ownBoxes_),
      decimalMark_(QLocale().decimalPoint().toStdString()) {
  // Before the menus read the recent logs from it.
  const std::optional<QString> userConfigNotice = SetAsideTooLargeUserConfig();
  BuildControls();
  BuildMenus();
  chart_->SetDecimalMark(Utf8(decimalMark_));
  chart_->SetEmptyText(NoLogText());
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
  reception_.reset();  // while the controls it shows its end in are there
  recordScrollBar_->setStyle(QApplication::style());  // its own style goes before the scroll bar
}

void MainWindow::ConnectHandlers() {
  connect(recordScrollBar_, &QScrollBar::valueChanged, this, &MainWindow::OnRecordScrolled);
  connect(telemetryPanel_, &TelemetryPanel::ChannelChosen, this, [this](int channel) { SelectChannel(channel); });
  connect(chart_, &ChannelChart::RowClicked, this, &MainWindow::OnPointClicked);
  connect(chart_, &ChannelChart::FilesDropped, this, &MainWindow::OnFilesDropped);
  connect(menus_.open, &QAction::triggered, this, &MainWindow::OnOpen);
  connect(menus_.import, &QAction::triggered, this, &MainWindow::OnImport);
  connect(menus_.receive, &QAction::triggered, this, &MainWindow::OnReceive);
  connect(menus_.stopReceiving, &QAction::triggered, this, &MainWindow::OnStopReceiving);
  connect(menus_.share, &QAction::triggered, this, &MainWindow::OnShareFrames);
  connect(counterBox_, &CounterBox::Clicked, this, &MainWindow::FollowNewest);
  connect(menus_.exportChart, &QAction::triggered, this, &MainWindow::OnExportChart);
  connect(menus_.exit, &QAction::triggered, this, &MainWindow::OnExit);
  connect(menus_.info, &QAction::triggered, this, &MainWindow::OnInfo);
  connect(menus_.axisChoice, &QActionGroup::triggered, this, &MainWindow::OnAxisChosen);
  connect(commentBox_, &QLineEdit::textChanged, this, &MainWindow::OnCommentChanged);
  connect(menus_.reportSwitch, &QAction::toggled, this, [this](bool on) { reportsOn_ = on; });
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

void MainWindow::ShowRecord(int n) {
  const kvt::TelemetryRecord record = records_.Record(n);
  telemetryPanel_->ShowRecord(record);
  status1Panel_->ShowBits(static_cast<std::uint8_t>(record.statusLow));
  status2Panel_->ShowBits(static_cast<std::uint8_t>(record.statusHigh));
  timestampBox_->Show(TimestampBoxText(record.timestamp));
  hexDumpBox_->Show(Utf8(record.hexDump));
  chart_->SetMarkedRow(n);
}

void MainWindow::OnRecordScrolled(int value) {
  // Scrolled back, the view stays; at the newest record it follows again.
  if (Receiving()) following_ = value >= recordScrollBar_->maximum();
  ShowCounter();
  if (value > 0) ShowRecord(value);
}

void MainWindow::ShowCounter() { counterBox_->Show(recordScrollBar_->value(), RecordCount()); }

void MainWindow::SetRecordMaximum(int recordCount) {
  // The slider cannot hold a maximum below its minimum 1: with no records the
  // range stays 1..1, so the counter reads "#1 / 0" and the empty slot 1 shows.
  recordScrollBar_->setRange(1, std::max(1, recordCount));
}

bool MainWindow::StepRecords(int key) {
  const auto entry = std::find_if(std::begin(kRecordKeys), std::end(kRecordKeys),
                                  [key](const auto& recordKey) { return recordKey.key == key; });
  if (entry == std::end(kRecordKeys)) return false;
  if (!recordScrollBar_->isEnabled()) return true;  // nothing to step through yet
  const long long target = static_cast<long long>(recordScrollBar_->value()) + entry->step;
  recordScrollBar_->setValue(static_cast<int>(
      std::clamp<long long>(target, recordScrollBar_->minimum(), recordScrollBar_->maximum())));
  return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys typed into the comment box are the user's text, and the menu bar
  // has its own use for the arrows.
  if (!widget || widget->window() != this || widget == commentBox_ || qobject_cast<QMenuBar*>(widget)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  return StepRecords(key->key());
}

void MainWindow::SelectChannel(int index, bool keepRange) {
  if (index < 0 || index >= kChannelCount) return;
  telemetryPanel_->MarkChannel(index);
  ChartChannel(index, keepRange);
}

void MainWindow::ChartChannel(int channel, bool keepRange) {
  chartFrame_->setTitle(Utf8(Channels[channel].Name) + QStringLiteral("[") + Utf8(Channels[channel].Unit) +
                        QStringLiteral("]"));
  ChannelChart::Series series;
  // The chart reads the values from the table as it draws: no copy of them.
  series.rows = records_.Count();
  series.value = [this, channel](int row) { return records_.Value(row, channel); };
  series.name = Utf8(Channels[channel].Name);
  series.unit = Utf8(Channels[channel].Unit);
  series.label = [this](int row) { return RowLabelText(records_.Timestamp(row), row); };
  series.when = [this](int row) { return TimestampBoxText(records_.Timestamp(row)); };
  series.times = receptionTimes_.Times();
  // Another channel of the same records keeps the part of the chart the user zoomed to.
  chart_->SetSeries(std::move(series), keepRange && chartedLoad_ == loadNumber_);
  chart_->SetMarkedRow(recordScrollBar_->isEnabled() ? recordScrollBar_->value() : 0);
  chartedLoad_ = loadNumber_;
  chartedChannel_ = channel;
  menus_.byTime->setEnabled(chart_->HasTimes());
}

void MainWindow::ShowLoadEnd(const kvt::LoadSummary& summary) {
  recordScrollBar_->setEnabled(true);
  SetRecordMaximum(RecordCount());
  ShowCounter();
  ShowRecord(recordScrollBar_->value());
  // A finished load charts channel 0; an aborted one the channel charted before.
  const bool finished = summary.result == kvt::LoadResult::Finished;
  SelectChannel(finished || chartedChannel_ < 0 ? 0 : chartedChannel_, false);
}

void MainWindow::OnPointClicked(int row) {
  // The scroll bar moves to the record and its change handler shows it.
  if (recordScrollBar_->isEnabled() && row >= recordScrollBar_->minimum() && row <= recordScrollBar_->maximum()) {
    recordScrollBar_->setValue(row);
  } else {
    ShowRecord(row);  // a row the scroll bar cannot reach yet (a load is running)
  }
}

void MainWindow::OnAxisChosen() {
  chart_->SetAxis(menus_.byTime->isChecked() ? ChannelChart::Axis::ReceptionTime
                                             : ChannelChart::Axis::RecordNumber);
}

}  // namespace kvt::ui
