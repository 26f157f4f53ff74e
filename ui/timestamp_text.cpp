#include "ui/timestamp_text.h"

#include "base/number_format.h"

namespace kvt::ui {
namespace {

// `length` bytes from the 1-based position `first`; "" when the text is shorter.
std::string_view Mid(std::string_view text, std::size_t first, std::size_t length) {
  if (first > text.size()) return {};
  return text.substr(first - 1, length);
}

QString FromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString TimestampBoxText(std::string_view timestamp) {
  if (timestamp.empty()) return QStringLiteral("no timestamp");
  return FromBytes(Mid(timestamp, 6, 28));
}

QString RowLabelText(std::string_view timestamp, int row) {
  if (timestamp.empty()) return QString::fromStdString(FormatWholeNumber(row));
  return FromBytes(Mid(timestamp, 17, 8));
}

}  // namespace kvt::ui
