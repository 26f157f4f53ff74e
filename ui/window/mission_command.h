#pragma once
// View → Mission…: the mission window over the window's archive, with the
// record table of the range chosen there. Made when first asked for and kept
// for the run (a window of its own: the main window works on while it is
// open). A pass opened there goes to the main window's record view.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "archive/archive_store.h"

class QAction;
class QWidget;

namespace kvt::ui {

class FileDialog;
class LimitsCommand;
class MessageBoxes;
class MissionTable;
class MissionWindow;

class MissionCommand : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    std::function<std::string()> archivePath;  // asked when the window is made
    const LimitsCommand* limits = nullptr;     // the window follows its changes
    FileDialog* files = nullptr;
    MessageBoxes* boxes = nullptr;
  };

  MissionCommand(QAction* action, Sources sources, QObject* parent);
  ~MissionCommand() override;

  // Null until View → Mission… was chosen.
  MissionWindow* Window() const { return window_.get(); }
  MissionTable* Table() const { return table_; }

  // Shows the mission window (making it the first time) in front.
  void Open();
  // Closes the mission window, if open.
  void Close();

 public slots:
  // The main window put records into the archive.
  void ArchiveChanged();
  // The sharing position or the minimum elevation of the passes changed.
  void StationChanged();

 signals:
  // Enter or a double click on a pass.
  void PassOpened(kvt::TimeRange range);

 private:
  void ExportSelection();

  Sources sources_;
  std::unique_ptr<MissionWindow> window_;
  MissionTable* table_ = nullptr;  // owned by the window
};

// mission.conf beside window.conf: the mission window's size, place and choices.
QString MissionSettingsPath();

}  // namespace kvt::ui
