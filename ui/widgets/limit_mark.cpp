/*
 * Turns a limit crossing into a text colour and a tool tip. LimitText writes a limit exactly, with
 * at least one decimal. TipLimitText prefers the views' two-decimal form unless that would match
 * the value shown.
 */
#include "ui/widgets/limit_mark.h"

#include <string>

#include "base/number_format.h"
#include "decoder/channels.h"

namespace kvt::ui {

QString LimitText(double limit, std::string_view decimalMark) {
  std::string text = FormatRoundTrip(limit);
  const auto point = text.find('.');
  // A point becomes the decimal mark; a text with no point and no 'e' or 'n' (exponent, inf, nan)
  // gets the mark and a zero, so 60 reads "60.0".
  if (point != std::string::npos) text.replace(point, 1, decimalMark);
  else if (text.find_first_of("en") == std::string::npos) text += std::string(decimalMark) + "0";
  return QString::fromStdString(text);
}

namespace {

// The limit as the tip names it: as the views show numbers (two decimals at
// most, "60.0", "13.25", "12.42"), or exactly where that would read as the
// value shown.
QString TipLimitText(double limit, double value, std::string_view decimalMark) {
  const std::string shown = FormatTwoDecimals(value, decimalMark);
  std::string text = FormatTwoDecimals(limit, decimalMark);
  // Equal texts fall back to the exact form: limit 12.415 against value 12.4175 both give "12.42",
  // so the tip says "12.415".
  if (text == shown || text.find_first_of("en") != std::string::npos) return LimitText(limit, decimalMark);
  // Exactly two digits after the mark, the last one a zero: that zero goes, so "60.00" becomes
  // "60.0" and "13.50" becomes "13.5", while "13.25" stays.
  if (text.ends_with('0') && text.size() > decimalMark.size() + 2 &&
      text.compare(text.size() - 2 - decimalMark.size(), decimalMark.size(), decimalMark) == 0) {
    text.pop_back();  // "60,00" as "60,0", as limits are written
  }
  return QString::fromStdString(text);
}

}  // namespace

std::optional<LimitMark> MarkOfValue(int channel, const ChannelLimits& limits, double value, std::string_view decimalMark) {
  const auto crossing = CheckLimits(limits, value);
  if (!crossing) return std::nullopt;
  const bool red = crossing->level == LimitLevel::Red;
  const std::string_view unit = Channels[channel].Unit;
  QString tip = QStringLiteral("%1 %2 limit %3")
                    .arg(value < crossing->limit ? QStringLiteral("below") : QStringLiteral("above"),
                         red ? QStringLiteral("red") : QStringLiteral("yellow"),
                         TipLimitText(crossing->limit, value, decimalMark));
  // A unit of "-" is left out, so that channel's tip ends at the number.
  if (unit != "-") tip += QLatin1Char(' ') + QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
  return LimitMark{red ? kRedLimitText : kYellowLimitText, tip};
}

}  // namespace kvt::ui
