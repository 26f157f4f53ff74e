#pragma once
// The main window's chart frame: the group box captioned with the charted
// channel's name and unit, holding the channel chart.

#include <QGroupBox>

#include "ui/window/layout_placements.h"

namespace kvt::ui {

class ChannelChart;

class ChartPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ChartPanel(QWidget* client);

  ChannelChart* Chart() const { return chart_; }
  // The caption: the channel's name and unit, "Name[unit]".
  void ShowChannel(int channel);
  // Draws the frame and the chart at `scale` (1: the layout's full size).
  void ApplyLayoutScale(double scale) const { placements_.Apply(scale); }

 private:
  LayoutPlacements placements_;
  ChannelChart* chart_ = nullptr;
};

}  // namespace kvt::ui
