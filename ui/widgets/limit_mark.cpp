#include "ui/widgets/limit_mark.h"

#include <string>

#include "base/number_format.h"
#include "decoder/channels.h"

namespace kvt::ui {

QString LimitText(double limit, std::string_view decimalMark) {
  std::string text = FormatRoundTrip(limit);
  const auto point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, decimalMark);
  else if (text.find_first_of("en") == std::string::npos) text += std::string(decimalMark) + "0";
  return QString::fromStdString(text);
}

std::optional<LimitMark> MarkOfValue(int channel, const ChannelLimits& limits, double value, std::string_view decimalMark) {
  const auto crossing = CheckLimits(limits, value);
  if (!crossing) return std::nullopt;
  const bool red = crossing->level == LimitLevel::Red;
  const std::string_view unit = Channels[channel].Unit;
  QString tip = QStringLiteral("%1 %2 limit %3")
                    .arg(value < crossing->limit ? QStringLiteral("below") : QStringLiteral("above"),
                         red ? QStringLiteral("red") : QStringLiteral("yellow"), LimitText(crossing->limit, decimalMark));
  if (unit != "-") tip += QLatin1Char(' ') + QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
  return LimitMark{red ? kRedLimitText : kYellowLimitText, tip};
}

}  // namespace kvt::ui
