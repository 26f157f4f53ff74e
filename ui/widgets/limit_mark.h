#pragma once
// How the window marks a channel value beyond a limit: its text in dark amber
// (yellow limit, readable on a white or pale yellow box) or red, and a tool
// tip naming the limit ("above red limit 60.0 °C") with two decimals at most,
// as the views show the values, unless the limit would then read as the
// value shown beside it (12.415 against 12.4175, both "12.42").

#include <QColor>
#include <QString>

#include <optional>
#include <string_view>

#include "limits/channel_limits.h"

namespace kvt::ui {

inline const QColor kYellowLimitText(150, 100, 0);
inline const QColor kRedLimitText(210, 0, 0);

struct LimitMark {
  QColor textColour;
  QString toolTip;
};

// The mark of channel `channel`'s `value`, none when it lies within its limits.
// `value` is shown with two decimals and `decimalMark`.
std::optional<LimitMark> MarkOfValue(int channel, const ChannelLimits& limits, double value, std::string_view decimalMark);

// A limit as the tool tip and the limits dialog show it: the shortest text
// that reads back as the number, with at least one decimal ("60.0", "13.25").
QString LimitText(double limit, std::string_view decimalMark);

}  // namespace kvt::ui
