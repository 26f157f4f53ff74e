#pragma once
// The text the window shows while it receives from a modem, in the path box
// at the bottom (Text4): the connection, the frames received and, when
// frames are shared, what became of them.
//
//   Connected to localhost:8001; 120 frames received, 98 telemetry records; shared: 97 sent, 1 queued, 0 failed
//
// The box is narrow for all of it when a host name, a failure and the counts
// are long: the text comes in forms from the most to the least detailed, and
// the window shows the first that fits. The tool tip holds every detail.
//
// What became of shared frames (a refusal, a server that does not answer or
// has moved) is told here, never in a box: the most detailed forms add the
// latest news, the tool tip lists them all.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

#include "live/kiss_client.h"
#include "share/share_counts.h"

namespace kvt::ui {

struct ReceptionStatus {
  kvt::LinkState link = kvt::LinkState::Connecting;
  QString host;
  QString port;
  QString modemName;                // shown for the modem where set ("Dire Wolf on plughw:1,0")
  QString lastFailure;              // why the last try failed or the connection was lost
  std::chrono::seconds retryIn{0};  // while waiting to try again
  std::uint64_t frames = 0;
  std::uint64_t telemetry = 0;
  std::uint64_t notRecorded = 0;    // frames longer than a log frame can hold
  QString note;                     // the reception's news, told once (the first frame not recorded)
  std::optional<kvt::ShareCounts> shared;  // when frames are shared
  // The sharing's news so far, oldest first; without `shared`, why no frames are shared.
  QStringList sharingNews;
};

// The status, most detailed first.
QStringList ReceptionStatusTexts(const ReceptionStatus& status);

// The tool tip: the log recorded into, the modem, the last failure, the reception's news and the sharing's news.
QString ReceptionStatusTip(const ReceptionStatus& status, const QString& log);

}  // namespace kvt::ui
