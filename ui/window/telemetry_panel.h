#pragma once
// The telemetry frame of the main window: for each channel an option button
// (which channel the chart shows), its name, its value and its unit; then the
// EDAC counter.

#include <QColor>
#include <QGroupBox>

#include <array>
#include <optional>
#include <string>

#include "limits/channel_limits.h"
#include "decoder/channels.h"
#include "decoder/telemetry_record.h"
#include "ui/window/layout_placements.h"

class QLabel;
class QRadioButton;

namespace kvt::ui {

class TextBox;

class TelemetryPanel : public QGroupBox {
  Q_OBJECT

 public:
  // Values are shown with `decimalMark` between the whole and the fraction.
  TelemetryPanel(std::string decimalMark, QWidget* parent);

  // The channels' names and units; the first four value boxes are emptied
  // (4 to 6 keep what they show).
  void ShowChannelNames();
  // Shows a record's values; a value beyond a limit gets the limit's text
  // colour and a tool tip naming the limit (no control moves).
  void ShowRecord(const kvt::TelemetryRecord& record);
  // A slot no record fills ("#1 / 0"): its zeros, never marked by the limits.
  void ShowEmptySlot();
  // Every value box and the EDAC box empty, as before the first load.
  void Clear();
  // The limits the values are marked by; the values shown are marked again.
  void SetLimits(const kvt::Limits& limits);
  // Checks the channel's option button and marks its value box as the charted one.
  void MarkChannel(int channel);
  // Draws the frame and its controls at `scale` (1: the layout's full size).
  void ApplyLayoutScale(double scale) const { placements_.Apply(scale); }

 signals:
  // The user clicked the channel's option button.
  void ChannelChosen(int channel);

 private:
  void ShowValues(const kvt::TelemetryRecord& record);
  void MarkValues();

  std::string decimalMark_;
  kvt::Limits limits_;
  std::array<std::optional<double>, kChannelCount> shownValues_{};  // what each value box shows
  QColor valueText_;  // the boxes' own text colour, for values within their limits
  LayoutPlacements placements_;
  std::array<QRadioButton*, kChannelCount> options_{};
  std::array<QLabel*, kChannelCount> names_{};
  std::array<TextBox*, kChannelCount> values_{};
  std::array<QLabel*, kChannelCount> units_{};
  TextBox* edacBox_ = nullptr;
};

}  // namespace kvt::ui
