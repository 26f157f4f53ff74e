/*
 * Builds the main window and runs its record view and channel chart. The constructor builds the
 * controls and menus, wires their signals, fixes the window's size, runs the start-up step and
 * centres the window. Moving the record scroll bar refreshes the counter and fills every value
 * box, the EDAC box, the two rows of status lamps, the timestamp and the hex dump from one record
 * of `records_`. Choosing a channel colours its value box and charts that channel over all
 * records. A click on a chart row sends the scroll bar to that record, so the scroll handler shows
 * it.
 */
#include "ui/main_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "base/number_format.h"
#include "decoder/channels.h"
#include "ui/channel_chart.h"
#include "ui/file_dialog.h"
#include "ui/info_window.h"
#include "ui/lamp.h"
#include "ui/message_boxes.h"
#include "ui/timestamp_text.h"

namespace kvt::ui {
namespace {

// A lamp turns green for a set bit and red for a clear one.
const QColor kBitSet(0, 255, 0);
const QColor kBitClear(255, 0, 0);
// Value boxes are white; SelectChannel turns the charted channel's box pale yellow.
const QColor kChannelBox(255, 255, 255);
const QColor kChartedChannelBox(255, 255, 192);

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Decimal(int number) { return QString::fromStdString(FormatWholeNumber(number)); }

// Boxes show their text from its start, as a box that was never clicked does.
void SetText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

void SetBackground(QLineEdit* box, const QColor& colour) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, colour);
  box->setPalette(palette);
}

// Lamp k shows bit 7 - k.
void ShowBits(const std::array<Lamp*, kStatusBits>& lamps, int bits) {
  for (int k = 0; k < kStatusBits; ++k) {
    // k = 0 tests 0x80 (bit 7) and k = 7 tests 0x01 (bit 0), so bits = 0x05 lights lamps 5 and 7
    // green and the rest red.
    const int mask = 0x80 >> k;
    lamps[k]->SetFillColor((bits & mask) != 0 ? kBitSet : kBitClear);
  }
}

}  // namespace

// A null dialog or message-box object means the window makes and owns its own. The references are
// declared after the owning pointers, so they bind once those pointers are set. The decimal mark
// comes from the system locale.
MainWindow::MainWindow(FileDialog* dialog, MessageBoxes* boxes, QWidget* parent)
    : QMainWindow(parent),
      ownDialog_(dialog ? nullptr : std::make_unique<FileDialog>()),
      ownBoxes_(boxes ? nullptr : std::make_unique<MessageBoxes>()),
      fileDialog_(dialog ? *dialog : *ownDialog_),
      messageBoxes_(boxes ? *boxes : *ownBoxes_),
      decimalMark_(QLocale().decimalPoint().toStdString()) {
  // The controls and actions must exist before ConnectHandlers wires them and before the chart
  // gets the decimal mark.
  BuildControls();
  BuildMenus();
  chart_->SetDecimalMark(Utf8(decimalMark_));
  ConnectHandlers();
  // The layout then holds the window at its size hint.
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

  // Centring comes last, so it uses the window's final size.
  OnStartUp();
  CentreOnScreen();
}

MainWindow::~MainWindow() = default;

void MainWindow::ConnectHandlers() {
  connect(recordScrollBar_, &QScrollBar::valueChanged, this, &MainWindow::OnRecordScrolled);
  for (int i = 0; i < kChannelCount; ++i) {
    connect(channelOptions_[i], &QRadioButton::clicked, this, [this, i] { SelectChannel(i); });
  }
  connect(chart_, &ChannelChart::RowClicked, this, &MainWindow::OnPointClicked);
  connect(chart_, &ChannelChart::FilesDropped, this, &MainWindow::OnFilesDropped);
  connect(openAction_, &QAction::triggered, this, &MainWindow::OnOpen);
  connect(exitAction_, &QAction::triggered, this, &MainWindow::OnExit);
  connect(infoAction_, &QAction::triggered, this, &MainWindow::OnInfo);
  connect(commentBox_, &QLineEdit::textChanged, this, &MainWindow::OnCommentChanged);
}

void MainWindow::CentreOnScreen() {
  // adjustSize settles width() and height() before they are halved. Without a screen, the window
  // stays where it was placed.
  adjustSize();
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
}

void MainWindow::ShowChannelNames() {
  for (int i = 0; i < kChannelCount; ++i) {
    channelLabels_[i]->setText(Utf8(Channels[i].Name));
    unitLabels_[i]->setText(Utf8(Channels[i].Unit));
  }
  // Only the first four value boxes are emptied; 4 to 6 keep what they show.
  for (int i = 0; i < 4; ++i) valueBoxes_[i]->clear();
}

// Records are numbered from 1, as the scroll bar's range is. Each value is shown with two decimals
// and the locale's mark.
void MainWindow::ShowRecord(int n) {
  const kvt::TelemetryRecord record = records_.Record(n);
  for (int i = 0; i < kChannelCount; ++i) {
    SetText(valueBoxes_[i], QString::fromStdString(FormatTwoDecimals(record.Values[i], decimalMark_)));
  }
  SetText(edacBox_, Decimal(record.Edac));
  ShowBits(statusLowLamps_, record.StatusLow);
  ShowBits(statusHighLamps_, record.StatusHigh);
  SetText(timestampBox_, TimestampBoxText(record.Timestamp));
  SetText(hexDumpBox_, Utf8(record.HexDump));
}

void MainWindow::OnRecordScrolled(int value) {
  ShowCounter();
  if (value > 0) ShowRecord(value);
}

void MainWindow::ShowCounter() {
  SetText(counterBox_, QStringLiteral("#") + Decimal(recordScrollBar_->value()) + QStringLiteral(" / ") +
                           Decimal(RecordCount()));
}

void MainWindow::SetRecordMaximum(int recordCount) {
  // The slider cannot hold a maximum below its minimum 1: with no records the
  // range stays 1..1, so the counter reads "#1 / 0" and the empty slot 1 shows.
  recordScrollBar_->setRange(1, std::max(1, recordCount));
}

// An index outside 0..kChannelCount-1 is ignored. Every box is reset to white first, so only one
// box stays highlighted.
void MainWindow::SelectChannel(int index) {
  if (index < 0 || index >= kChannelCount) return;
  channelOptions_[index]->setChecked(true);
  for (QLineEdit* box : valueBoxes_) SetBackground(box, kChannelBox);
  SetBackground(valueBoxes_[index], kChartedChannelBox);
  ChartChannel(index);
}

void MainWindow::ChartChannel(int channel) {
  chartFrame_->setTitle(Utf8(Channels[channel].Name) + QStringLiteral("[") + Utf8(Channels[channel].Unit) +
                        QStringLiteral("]"));
  // values[n - 1] holds record n, so chart row r is record r + 1. The label function reads
  // `records_` each time it is called, not once now.
  std::vector<double> values(static_cast<std::size_t>(RecordCount()));
  for (int n = 1; n <= RecordCount(); ++n) values[static_cast<std::size_t>(n - 1)] = records_.Value(n, channel);
  chart_->SetSeries(std::move(values), [this](int row) { return RowLabelText(records_.Timestamp(row), row); });
}

void MainWindow::OnPointClicked(int row) {
  // The scroll bar moves to the record and its change handler shows it.
  if (recordScrollBar_->isEnabled() && row >= recordScrollBar_->minimum() && row <= recordScrollBar_->maximum()) {
    recordScrollBar_->setValue(row);
  } else {
    ShowRecord(row);  // a row the scroll bar cannot reach yet (a load is running)
  }
}

}  // namespace kvt::ui
