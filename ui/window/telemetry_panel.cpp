/*
 * Lays out one row per channel (option button, name, value box, unit) and then the EDAC row, all
 * placed in twips through placements_. Alongside each value box's text, shownValues_ keeps the
 * number it shows, so MarkValues can recolour and retip every box by limits_ whenever a record, an
 * empty slot, a clear or new limits arrive. A box with no kept number goes back to valueText_, the
 * text colour read from the first box when the panel is built. MarkChannel tints the background of
 * the charted channel's box.
 */
#include "ui/window/telemetry_panel.h"

#include <QColor>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <utility>

#include "base/number_format.h"
#include "ui/control_names.h"
#include "ui/widgets/layout_controls.h"
#include "ui/widgets/limit_mark.h"
#include "ui/widgets/text_box.h"

namespace kvt::ui {
namespace {

const QColor kChannelBox(255, 255, 255);
const QColor kChartedChannelBox(255, 255, 192);

void SetBackground(QWidget* box, const QColor& colour) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, colour);
  box->setPalette(palette);
}

void SetTextColour(QWidget* box, const QColor& colour) {
  // Skips setPalette when the colour is already right, so repeated marking leaves an unchanged box
  // alone.
  if (box->palette().color(QPalette::Text) == colour) return;
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, colour);
  box->setPalette(palette);
}

}  // namespace

TelemetryPanel::TelemetryPanel(std::string decimalMark, QWidget* parent)
    : QGroupBox(QStringLiteral("Telemetry"), parent), decimalMark_(std::move(decimalMark)) {
  placements_.Place(this, names::kTelemetryFrame, {120, 600, 3975, 2535}, kLayoutFontPoints, true);
  for (int i = 0; i < kChannelCount; ++i) {
    options_[i] = placements_.Place(new QRadioButton(this), names::Indexed(names::kChannelOption, i), {240, FrameRowY(i), 255, 255});
    names_[i] = placements_.Place(NewLabel(this, {}), names::Indexed(names::kChannelLabel, i), {480, FrameRowY(i), 1935, 255});
    values_[i] = placements_.Place(NewTextBox(this, kReadOnly), names::Indexed(names::kValueBox, i), {2520, FrameRowY(i), 735, 285});
    units_[i] = placements_.Place(NewLabel(this, {}), names::Indexed(names::kUnitLabel, i), {3360, FrameRowY(i), 375, 255});
    // i is captured by value, so each button emits its own channel index.
    connect(options_[i], &QRadioButton::clicked, this, [this, i] { emit ChannelChosen(i); });
  }
  placements_.Place(NewLabel(this, QStringLiteral("EDAC:")), names::kEdacLabel, {240, 2160, 1095, 255});
  edacBox_ = placements_.Place(NewTextBox(this, kReadOnly), names::kEdacBox, {2520, 2160, 735, 285});
  // Read right after the boxes are made, before any marking has changed a box's text colour.
  valueText_ = values_[0]->palette().color(QPalette::Text);
}

void TelemetryPanel::ShowChannelNames() {
  for (int i = 0; i < kChannelCount; ++i) {
    names_[i]->setText(Utf8(Channels[i].Name));
    units_[i]->setText(Utf8(Channels[i].Unit));
  }
  for (int i = 0; i < 4; ++i) {
    values_[i]->clear();
    // Text and kept number are reset together, so MarkValues drops the marks from these four boxes
    // only.
    shownValues_[i].reset();
  }
  MarkValues();
}

void TelemetryPanel::ShowRecord(const kvt::TelemetryRecord& record) {
  ShowValues(record);
  // The kept copy is what MarkValues tests, so every value of the record is checked against its
  // limits.
  std::ranges::copy(record.values, shownValues_.begin());
  MarkValues();
}

void TelemetryPanel::ShowEmptySlot() {
  ShowValues(kvt::TelemetryRecord{});
  // The default record's zeros are shown but nothing is kept, so no zero is ever marked as beyond
  // a limit.
  shownValues_.fill(std::nullopt);
  MarkValues();
}

void TelemetryPanel::Clear() {
  for (TextBox* box : values_) box->clear();
  edacBox_->clear();
  shownValues_.fill(std::nullopt);
  MarkValues();
}

void TelemetryPanel::ShowValues(const kvt::TelemetryRecord& record) {
  for (int i = 0; i < kChannelCount; ++i) {
    values_[i]->Show(QString::fromStdString(FormatTwoDecimals(record.values[i], decimalMark_)));
  }
  edacBox_->Show(QString::fromStdString(FormatWholeNumber(record.edac)));
}

void TelemetryPanel::SetLimits(const kvt::Limits& limits) {
  limits_ = limits;
  MarkValues();
}

void TelemetryPanel::MarkValues() {
  for (int i = 0; i < kChannelCount; ++i) {
    // With nothing kept or no limit crossed, the box gets its own text colour and an empty tool
    // tip.
    const auto mark = shownValues_[i] ? MarkOfValue(i, limits_[i], *shownValues_[i], decimalMark_) : std::nullopt;
    SetTextColour(values_[i], mark ? mark->textColour : valueText_);
    values_[i]->setToolTip(mark ? mark->toolTip : QString());
  }
}

void TelemetryPanel::MarkChannel(int channel) {
  options_[channel]->setChecked(true);
  // Every box is reset first, so only the newly charted channel stays tinted.
  for (TextBox* box : values_) SetBackground(box, kChannelBox);
  SetBackground(values_[channel], kChartedChannelBox);
}

}  // namespace kvt::ui
