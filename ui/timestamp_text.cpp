/*
 * Turns a timestamp's bytes into the timestamp box text and the chart's row labels, cutting by
 * bytes first and decoding as UTF-8 after.
 */
#include "ui/timestamp_text.h"

#include "base/number_format.h"
#include "decoder/station_log.h"

namespace kvt::ui {
namespace {

QString FromBytes(std::string_view bytes) {
  // The explicit size decodes exactly the cut bytes, with no terminator needed.
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString TimestampBoxText(std::string_view timestamp) {
  if (timestamp.empty()) return QStringLiteral("no timestamp");
  return FromBytes(TimestampDateTime(timestamp));
}

QString RowLabelText(std::string_view timestamp, int row) {
  // Without a timestamp, the row number stands in as the label.
  if (timestamp.empty()) return QString::fromStdString(FormatWholeNumber(row));
  return FromBytes(TimestampClock(timestamp));
}

}  // namespace kvt::ui
