#pragma once
// A count with its noun, as messages and status lines say it.

#include <QLatin1String>
#include <QString>

#include <cstdint>

namespace kvt::ui {

// "1 frame", "2 frames".
inline QString Counted(std::uint64_t count, const char* noun) {
  return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

}  // namespace kvt::ui
