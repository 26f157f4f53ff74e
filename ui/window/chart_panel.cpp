/*
 * Builds the chart's group box and the chart inside it, both placed through LayoutPlacements, and
 * captions the box with the channel shown.
 */
#include "ui/window/chart_panel.h"

#include "decoder/channels.h"
#include "ui/control_names.h"
#include "ui/widgets/channel_chart.h"

namespace kvt::ui {
namespace {

constexpr double kChartCaptionPoints = 9.75;

}  // namespace

ChartPanel::ChartPanel(QWidget* client) : QGroupBox(client) {
  placements_.Place(this, names::kChartFrame, {120, 3240, 11175, 3975}, kChartCaptionPoints, true);
  chart_ = placements_.Place(new ChannelChart(this), names::kChart, {120, 240, 10935, 3615});
  chart_->setToolTip(QStringLiteral("graphical value"));
}

void ChartPanel::ShowChannel(int channel) {
  // Channels is indexed directly, so channel must be a valid index; a channel named Temp with unit
  // °C gives "Temp[°C]".
  setTitle(Utf8(Channels[channel].Name) + QStringLiteral("[") + Utf8(Channels[channel].Unit) + QStringLiteral("]"));
}

}  // namespace kvt::ui
