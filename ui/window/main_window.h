#pragma once
// The main window: the record view, the channel chart, the commands, the
// comment box, the load of a log, and receiving from a modem.
//
// The window owns the frame buffer (kept from load to load) and the record
// table of the last load, and runs the loading pass on them. The file
// dialogs and the message boxes come from outside, so that tests can answer
// them (null: the real ones). Controls keep the names of the layout table as
// object names (Text2, HScroll1, MSChart1, ...): tests find them by these.
//
// Paths are the file system's bytes (std::string) wherever the core sees
// them; Qt's text form of a path is for showing only (see file_names.h).

#include <QFont>
#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/log_framer.h"
#include "decoder/reception_times.h"
#include "decoder/record_table.h"
#include "decoder/telemetry_record.h"
#include "pass/load_summary.h"
#include "ui/layout_placements.h"
#include "ui/window/menu_actions.h"

class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace kvt::ui {

class ChannelChart;
class CounterBox;
class FileDialog;
class InfoWindow;
class MessageBoxes;
class StatusPanel;
class TelemetryPanel;
class TextBox;
class ThumbStyle;
struct ReceptionChoice;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads the comment from the settings file before the window is first shown.
  explicit MainWindow(FileDialog* dialog = nullptr, MessageBoxes* boxes = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // What the Open command does once a file is chosen ("" for none): the
  // channel labels, the path box, and the load. Also the log given at start.
  // Nothing while a pass runs (a load or a reception).
  std::optional<kvt::LoadSummary> OpenLog(const std::string& path);

  // Loads the log at `path` in this thread, processing the window's events as
  // it goes. Nothing when refused (another load runs) or stopped (the program ends).
  std::optional<kvt::LoadSummary> LoadLog(const std::string& path);
  // A load or a reception runs its pass: no other can start.
  bool Loading() const { return load_ != nullptr; }

  // Receives from the modem into the log `choice` names (created when
  // missing, appended to when not), until StopReceiving() or the window
  // closes. What the log holds already is read first, the window's events
  // going on meanwhile. false when refused (a pass runs), stopped while the
  // log was read, or the log cannot be recorded into (the user is told why).
  bool StartReceiving(const ReceptionChoice& choice);
  // Ends the reception: the log and its reports end at a frame boundary.
  void StopReceiving();
  bool Receiving() const { return reception_ != nullptr; }
  // While receiving: the record view shows each newest record as it comes.
  bool FollowingNewest() const { return following_; }

  // The records of the last load (of the running one, so far).
  const kvt::RecordTable& Records() const { return records_; }
  int RecordCount() const { return records_.Count(); }
  // The log being or last loaded.
  const std::string& LogPath() const { return logPath_; }
  // Where the comment is kept: in the start-up folder, or in the user's
  // configuration folder when the start-up folder cannot take it.
  const QString& SettingsPath() const { return settingsPath_; }
  // The factor the layout is drawn at: 1, or less on a screen too small for it.
  double LayoutScale() const { return layoutScale_; }
  // How long a load may go without processing the window's events (0: after every frame).
  void SetYieldInterval(std::chrono::milliseconds interval) { yieldInterval_ = interval; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Load;
  class Reception;
  // Ends a reception (defined where Reception is complete).
  struct EndReception {
    void operator()(Reception* reception) const;
  };
  // A running load ends at its next yield, as interrupted.
  void StopLoad();
  // Open, Import and Receive wait while a pass runs; Stop receiving only while receiving.
  void EnableCommands();

  void BuildControls();
  void BuildMenus();
  void BuildTopBar(QWidget* client);
  void BuildTelemetryFrame(QWidget* client);
  void BuildStatusFrames(QWidget* client);
  void BuildChartFrame(QWidget* client);
  void BuildBottomBar(QWidget* client);
  void ConnectHandlers();
  // Draws the layout at `scale` (1: its full size).
  void ApplyLayoutScale(double scale);
  // Scales the layout down where the window would not fit its screen, and
  // keeps it on the screen (centred in the free area with `recentre`).
  void FitToScreen(bool recentre);

  // The record view.
  void ShowChannelNames();
  void ShowRecord(int n);
  void ShowCounter();
  void SetRecordMaximum(int recordCount);
  // Steps through the records for a key of the keyboard; false for any other key.
  bool StepRecords(int key);
  // The chart.
  void SelectChannel(int index, bool keepRange = true);
  void ChartChannel(int channel, bool keepRange);
  // What the empty chart says while no load runs.
  static QString NoLogText();
  // The end of a load, whatever ended it: the view and the chart show what the table holds.
  void ShowLoadEnd(const kvt::LoadSummary& summary);
  // While receiving: the scroll bar, the record view and the chart catch up
  // with the records decoded since the last time.
  void ShowReceivedRecords();
  // While receiving: the view follows the newest record again.
  void FollowNewest();
  void ShowLogPath();

  // Handlers of the controls' events.
  void OnStartUp();
  void OnRecordScrolled(int value);
  void OnPointClicked(int row);
  void OnFilesDropped(const QByteArrayList& paths);
  void OnOpen();
  void OnOpenRecent(const std::string& path);
  void OnImport();
  void OnReceive();
  void OnStopReceiving();
  void OnShareFrames();
  void OnExportChart();
  void OnExit();
  void OnInfo();
  void OnAxisChosen();
  void OnScreenChanged();
  void OnCommentChanged();

  void ShowRecentLogs();
  // Loads `path`; a log that was read goes into the recent logs.
  std::optional<kvt::LoadSummary> LoadAndRemember(const std::string& path);
  void WriteSettings(const QString& comment);

  kvt::LogFramer framer_;  // its frame buffer is never cleared, not even between loads
  kvt::RecordTable records_;
  ReceptionTimes receptionTimes_;
  std::string logPath_;
  std::unique_ptr<FileDialog> ownDialog_;
  std::unique_ptr<MessageBoxes> ownBoxes_;
  FileDialog& fileDialog_;
  MessageBoxes& messageBoxes_;
  std::unique_ptr<InfoWindow> infoWindow_;  // a window of its own: the program runs on while it is open
  QString settingsPath_;
  bool settingsInStartFolder_ = true;
  bool settingsFailureShown_ = false;  // an unwritable settings file is told once per run
  std::vector<std::string> filesRead_;  // while an import's log loads: the export, which no report replaces
  bool reportsOn_ = true;  // the report switch, as the pass reads it before every frame
  std::string decimalMark_;
  std::chrono::milliseconds yieldInterval_{15};
  Load* load_ = nullptr;  // the running load, if any
  std::unique_ptr<Reception, EndReception> reception_;  // while receiving
  bool following_ = true;   // the reception's record view shows the newest record
  int shownRecords_ = -1;   // records the reception's scroll bar was last given
  int loadNumber_ = 0;    // counts loads: the chart keeps its zoom within one
  int chartedLoad_ = -1;
  int chartedChannel_ = -1;

  LayoutPlacements placements_;  // the controls the window places itself
  double layoutScale_ = 1.0;
  bool fitting_ = false;
  std::unique_ptr<ThumbStyle> thumbStyle_;

  MenuActions menus_;

  QWidget* client_ = nullptr;
  std::array<QFrame*, 2> rules_{};
  TextBox* timestampBox_ = nullptr;
  TextBox* routeBox_ = nullptr;
  TextBox* hexDumpBox_ = nullptr;
  QScrollBar* recordScrollBar_ = nullptr;
  CounterBox* counterBox_ = nullptr;
  QGroupBox* chartFrame_ = nullptr;
  TelemetryPanel* telemetryPanel_ = nullptr;
  StatusPanel* status1Panel_ = nullptr;  // the status byte StatusLow
  StatusPanel* status2Panel_ = nullptr;  // StatusHigh
  ChannelChart* chart_ = nullptr;
  TextBox* commentBox_ = nullptr;
  TextBox* pathBox_ = nullptr;
};

}  // namespace kvt::ui
