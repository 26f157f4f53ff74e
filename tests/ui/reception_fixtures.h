#pragma once
// Receiving in the window tests: what a modem sends for a telemetry frame,
// the log our station writes for it, and the choice of modem and log that
// points the window at a KISS server of the test's own.

#include <QScrollBar>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "decoder/station_log.h"
#include "support/kiss_server.h"
#include "tests/ui/window_fixtures.h"
#include "ui/dialogs/receive_dialog.h"

namespace kvt::ui::testing {

// 2024-03-09 07:05:03.042 UTC.
inline constexpr std::int64_t kPassStartMs = 1709967903042;

// The AX.25 frame of a telemetry payload whose EDAC counter is `edac`.
inline Bytes TelemetryAx25(int edac) {
  return logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 0x81, 0x42, {1, 2, 3, 4, 5, 6, static_cast<std::uint8_t>(edac)}));
}

// What a modem sends for a frame received at `ms`: its timestamp frame, then the data frame (KISS port 0).
inline Bytes FromModem(std::int64_t ms, const Bytes& ax25) {
  return logmaker::ModemTime(ms) + logmaker::ModemFrame(0x00, ax25);
}

// The same frame as our station's log holds it.
inline Bytes InLog(std::int64_t ms, const Bytes& ax25) {
  Bytes bytes;
  kvt::AppendReceivedFrame(bytes, ms, ax25);
  return bytes;
}

inline ReceptionChoice ChoiceFor(const fixtures::KissServer& server, const std::string& log,
                                 std::optional<int> kissPort = std::nullopt) {
  ReceptionChoice choice;
  choice.modem.host = QStringLiteral("127.0.0.1");
  choice.modem.port = QString::number(server.Port());
  choice.modem.kissPort = kissPort;
  choice.logPath = log;
  return choice;
}

// The status text while receiving (the path box at the bottom).
inline QString StatusText(const QObject& window) { return BoxText(window, names::kPathBox); }
inline QString StatusTip(const QObject& window) { return Find<QLineEdit>(window, names::kPathBox)->toolTip(); }

}  // namespace kvt::ui::testing
