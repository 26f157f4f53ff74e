/*
 * Builds the one-line reception status text. It joins the modem link's state, the frame and
 * telemetry counts with English plurals and, when sharing is on, the share counts.
 */
#include "ui/reception_status.h"

#include <algorithm>

namespace kvt::ui {
namespace {

QString Counted(std::uint64_t count, const char* noun) {
  // A count of 1 takes the bare noun; any other count, 0 included, adds an s: "1 frame", "0
  // frames".
  return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

QString LinkText(const ReceptionStatus& status) {
  const QString modem = status.host + u':' + status.port;
  switch (status.link) {
    case kvt::LinkState::Connecting:
      return QStringLiteral("Connecting to %1 \u2026").arg(modem);
    case kvt::LinkState::Connected:
      return QStringLiteral("Connected to %1").arg(modem);
    case kvt::LinkState::Waiting:
      break;
  }
  // Waiting, or any state the switch does not list, ends here. The retry wait shows as at least 1
  // s, so 0 reads as 1.
  return QStringLiteral("No connection to %1 (%2), retrying in %3 s")
      .arg(modem, status.lastFailure)
      .arg(std::max<std::chrono::seconds::rep>(1, status.retryIn.count()));
}

}  // namespace

QString ReceptionStatusText(const ReceptionStatus& status) {
  QString text = LinkText(status) + QStringLiteral("; ") + Counted(status.frames, "frame") +
                 QStringLiteral(" received, ") + Counted(status.telemetry, "telemetry record");
  // Appended only when sharing is on.
  if (status.shared) {
    text += QStringLiteral("; shared: %1 sent, %2 queued, %3 failed")
                .arg(status.shared->sent)
                .arg(status.shared->queued)
                .arg(status.shared->failed);
  }
  return text;
}

}  // namespace kvt::ui
