#pragma once
// The text the window shows while it receives from a modem, in the path box
// at the bottom (Text4): the connection, the frames received and, when
// frames are shared, what became of them.
//
//   Connected to localhost:8001; 120 frames received, 98 telemetry records; shared: 97 sent, 1 queued, 0 failed

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "live/kiss_client.h"
#include "share/frame_sharer.h"

namespace kvt::ui {

struct ReceptionStatus {
  kvt::LinkState link = kvt::LinkState::Connecting;
  QString host;
  QString port;
  QString lastFailure;              // why the last try failed or the connection was lost
  std::chrono::seconds retryIn{0};  // while waiting to try again
  std::uint64_t frames = 0;
  std::uint64_t telemetry = 0;
  std::optional<kvt::ShareCounts> shared;  // when frames are shared
};

QString ReceptionStatusText(const ReceptionStatus& status);

}  // namespace kvt::ui
