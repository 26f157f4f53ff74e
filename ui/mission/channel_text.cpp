/*
 * Turns a channel's entry in the decoder's channel table into the mission window's texts: its
 * trimmed name, a label and a value written in the user's locale. A unit of "-" counts as none, so
 * such a channel gets neither brackets nor a unit suffix.
 */
#include "ui/mission/channel_text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "decoder/channels.h"

namespace kvt::ui {
namespace {

QString UnitOf(int channel) {
  const std::string_view unit = kvt::Channels[channel].Unit;
  return QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
}

bool HasUnit(int channel) { return UnitOf(channel) != QStringLiteral("-"); }

}  // namespace

int ChannelDecimals(int channel) {
  const double step = std::abs(kvt::Channels[channel].Factor);
  if (step >= 1) return 0;
  // The decimals follow the factor's size: 0.05 gives ceil(1.30) = 2 decimals, while 0.0001 would
  // give 4 but is held at 3.
  return std::min(3, static_cast<int>(std::ceil(-std::log10(step))));
}

QString ChannelName(int channel) {
  const std::string_view name = kvt::Channels[channel].Name;
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
}

QString ChannelLabel(int channel) {
  if (!HasUnit(channel)) return ChannelName(channel);
  return QStringLiteral("%1 (%2)").arg(ChannelName(channel), UnitOf(channel));
}

QString ValueText(int channel, double value) {
  QString text = QLocale().toString(value, 'f', ChannelDecimals(channel));
  if (HasUnit(channel)) text += QLatin1Char(' ') + UnitOf(channel);
  return text;
}

}  // namespace kvt::ui
