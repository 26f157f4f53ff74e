#pragma once
// How the mission window names a channel and writes its values.

#include <QString>

namespace kvt::ui {

// "+10V Battery Bus", without the padding the main window shows it with.
QString ChannelName(int channel);
// "+10V Battery Bus (V)"; a channel without a unit by its name.
QString ChannelLabel(int channel);
// Decimals enough to tell two raw steps of the channel apart.
int ChannelDecimals(int channel);
// "12.17 V": decimals enough to tell two raw steps apart, the unit where it has one.
QString ValueText(int channel, double value);

}  // namespace kvt::ui
