#pragma once
// The main window's menus and their commands, as BuildMenus makes them
// (object names in control_names.h).

#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace kvt::ui {

struct MenuActions {
  QMenu* file = nullptr;
  QAction* open = nullptr;
  QAction* openOtherStation = nullptr;  // "Open Another Station's Log…"
  QAction* import = nullptr;
  QAction* receive = nullptr;
  QAction* stopReceiving = nullptr;
  QAction* receiveSound = nullptr;     // "Receive from Sound Card…"
  QAction* decodeRecording = nullptr;  // "Decode Recording…"
  QAction* exportChart = nullptr;
  std::vector<QAction*> recentLogs;
  QAction* recentLogsEnd = nullptr;  // the separator after them
  QAction* exit = nullptr;
  QMenu* settings = nullptr;
  QAction* reportSwitch = nullptr;  // "Write TLM File"
  QAction* share = nullptr;         // "Share Frames…"
  QAction* keepInArchive = nullptr; // "Keep in Archive"
  QAction* receiveDuringPasses = nullptr;  // "Receive During Passes…" (PassReception)
  QAction* station = nullptr;       // "Your Station…": the call sign the archive files under
  QAction* limits = nullptr;        // "Limits…" (LimitsCommand)
  QMenu* view = nullptr;
  QActionGroup* axisChoice = nullptr;
  QAction* byTime = nullptr;
  QAction* byRecord = nullptr;
  QAction* mission = nullptr;  // "Mission…": the mission window
  QAction* info = nullptr;
};

}  // namespace kvt::ui
