#pragma once
// The main window: the record view, the channel chart, the commands, the
// comment box, the load of a log, and receiving from a modem. It is built
// from panels that own and place their controls: the record bar (top), the
// telemetry panel, the two status panels, the chart panel and the bottom bar.
//
// The window owns the frame buffer (kept from load to load) and the record
// table of the last load, and runs the load on them. The file
// dialogs and the message boxes come from outside, so that tests can answer
// them (null: the real ones). Controls keep the names of the layout table as
// object names (Text2, HScroll1, MSChart1, ...): tests find them by these.
//
// Paths are the file system's bytes (std::string) wherever the core sees
// them; Qt's text form of a path is for showing only (see file_names.h).

#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "decoder/log_framer.h"
#include "decoder/record_table.h"
#include "load/load_summary.h"
#include "ui/window/archive_keeping.h"
#include "ui/window/log_archiver.h"
#include "ui/window/menu_actions.h"

namespace kvt::ui {

class BottomBar;
class ChartPanel;
class FileDialog;
class InfoWindow;
class MessageBoxes;
class RecordBar;
class StatusPanel;
class TelemetryPanel;
struct ReceptionChoice;
struct RecordingChoice;
class RecordingDecoder;
struct SoundReceptionChoice;
class SoundReception;

// Whose log a file is, for the mission archive: this station's own (filed
// under the call sign the user gave), or another station's (its call sign,
// "" when not known: the records then name no station).
struct LogOwner {
  static LogOwner Own() { return {}; }
  static LogOwner Station(std::string callsign) { return {false, std::move(callsign)}; }
  bool own = true;
  std::string station;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads the comment from the settings file before the window is first shown.
  explicit MainWindow(FileDialog* dialog = nullptr, MessageBoxes* boxes = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // What the Open command does once a file is chosen ("" for none): the
  // channel labels, the path box, and the load. Also the log given at start.
  // Nothing while a load runs (a load or a reception).
  std::optional<kvt::LoadSummary> OpenLog(const std::string& path, const LogOwner& owner = LogOwner::Own());

  // Loads the log at `path` in this thread, processing the window's events as
  // it goes. Nothing when refused (another load runs) or stopped (the program ends).
  std::optional<kvt::LoadSummary> LoadLog(const std::string& path, const LogOwner& owner = LogOwner::Own());
  // A load, a reception or a recording's decode runs (or Dire Wolf starts
  // for a reception): no other can start.
  bool Loading() const { return load_ != nullptr || recordingDecoder_ != nullptr || soundStarting_; }

  // Receives from the modem into the log `choice` names (created when
  // missing, appended to when not), until StopReceiving() or the window
  // closes. What the log holds already is read first, the window's events
  // going on meanwhile. false when refused (a load runs), stopped while the
  // log was read, or the log cannot be recorded into (the user is told why).
  bool StartReceiving(const ReceptionChoice& choice);
  // Ends the reception: the log and its reports end at a frame boundary.
  void StopReceiving();
  // Decodes a recording into the log `choice` names (Dire Wolf and sox run
  // meanwhile, the window's events going on), then opens the log as any
  // log; the user is told what failed. false when refused (a load runs) or
  // nothing could be decoded.
  bool DecodeRecording(const RecordingChoice& choice);
  // Receives as StartReceiving does, from Dire Wolf on the sound card
  // `choice` names (started first: false, the user told why, when it cannot
  // run or open the device), the audio level shown beside the status. Dire
  // Wolf ends with the reception.
  bool ReceiveFromSoundCard(const SoundReceptionChoice& choice);
  // A word in the path box while nothing loads (the count down to a pass received by itself).
  void ShowNote(const QString& text);
  bool Receiving() const { return reception_ != nullptr; }
  // While receiving: the record view shows each newest record as it comes.
  bool FollowingNewest() const { return receptionView_.following; }

  // The mission archive's records over `range` (on the timeline) in the
  // record view and the chart, as after a load of a log; the path box says
  // what is shown. false when refused (a load runs) or when the archive
  // cannot be read (the user is told why).
  bool ShowArchivedRecords(const kvt::TimeRange& range);
  // The archive logs, imports and receptions go into while Settings → Keep
  // in Archive is on: the one of the settings, or another for this run.
  const std::string& ArchivePath() const { return archive_.Path(); }
  void SetArchivePath(const std::string& path) { archive_.SetPath(path); }

  // The records of the last load (of the running one, so far).
  const kvt::RecordTable& Records() const { return records_; }
  int RecordCount() const { return records_.Count(); }
  // The log being or last loaded.
  const std::string& LogPath() const { return logPath_; }
  // Where the comment is kept: in the start-up folder, or in the user's
  // configuration folder when the start-up folder cannot take it.
  const QString& SettingsPath() const { return settingsFile_.path; }
  // The factor the layout is drawn at: 1, or less on a screen too small for it.
  double LayoutScale() const { return fit_.scale; }
  // How long a load may go without processing the window's events (0: after every frame).
  void SetYieldInterval(std::chrono::milliseconds interval) { loadSettings_.yieldInterval = interval; }
  // Until the logs opened so far are in the archive, and the window was told (for tests).
  void WaitForArchive() { logArchiver_->WaitUntilIdle(); }

 signals:
  // New records went into the archive for good (after a load, after each
  // commit of a reception).
  void RecordsArchived();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Load;
  class Reception;
  class ArchiveSinkView;
  // Ends a reception (defined where Reception is complete).
  struct EndReception {
    void operator()(Reception* reception) const;
  };
  // What the load asks of the window as it goes.
  struct LoadSettings {
    bool reportsOn = true;  // the report switch, as the load reads it before every frame
    std::string decimalMark;
    std::vector<std::string> filesRead;  // while an import's log loads: the export, which no report replaces
    std::chrono::milliseconds yieldInterval{15};
  };
  // Where the comment is kept (see main_window_settings.cpp).
  struct SettingsFileState {
    QString path;
    bool inStartFolder = true;
    bool failureShown = false;  // an unwritable settings file is told once per run
  };
  // Which load and channel the chart shows: another channel of the same load keeps the zoom.
  struct ChartedState {
    int loadNumber = 0;  // counts loads (and records shown from the archive)
    int load = -1;
    int channel = -1;
  };
  // While receiving.
  struct ReceptionView {
    bool following = true;  // the record view shows the newest record
    int shownRecords = -1;  // records the scroll bar was last given
  };
  // The layout's scale (see FitToScreen).
  struct LayoutFit {
    double scale = 1.0;
    bool fitting = false;
  };

  // A running load ends at its next yield, as interrupted.
  void StopLoad();
  // Open, Import and Receive wait while a load runs; Stop receiving only while receiving.
  void EnableCommands();

  void BuildControls();
  void BuildMenus();
  void ConnectHandlers();
  // Draws the layout at `scale` (1: its full size).
  void ApplyLayoutScale(double scale);
  // Scales the layout down where the window would not fit its screen, and
  // keeps it on the screen (centred in the free area with `recentre`).
  void FitToScreen(bool recentre);

  // The record view.
  void ShowChannelNames();
  // Nothing of a record, as before the first load (a reception starts so).
  void ClearRecordView();
  void ShowRecord(int n);
  void ShowCounter();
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

  // The archive, when Keep in Archive is on and it can be opened; a failure
  // is told once (for a reception in a box that does not wait, which would
  // hold the reception up).
  kvt::ArchiveStore* ArchiveToKeepIn(bool live);
  void TellArchiveFailure(const std::string& failure, bool live);
  // The station the window's own logs and receptions go into the archive
  // under: the call sign the user gave, asked for the first time it is needed
  // (and kept); none when the user declined it in this run.
  std::optional<std::string> OwnStation();
  // The call sign a question proposes: the station's, else the one given for
  // sharing, else the comment unless that is the placeholder the program wrote.
  QString ProposedCallsign() const;

  // Handlers of the controls' events.
  void OnStartUp();
  void OnRecordScrolled(int value);
  void OnPointClicked(int row);
  void OnFilesDropped(const QByteArrayList& paths);
  void OnOpen();
  void OnOpenOtherStation();
  void OnOpenRecent(const std::string& path);
  void OnImport();
  void OnReceive();
  void OnStopReceiving();
  void OnReceiveSound();
  void OnDecodeRecording();
  void OnShareFrames();
  void OnKeepInArchive(bool on);
  void OnStation();
  void OnExportChart();
  void OnExit();
  void OnInfo();
  void OnAxisChosen();
  void OnScreenChanged();
  void OnCommentChanged();

  void ShowRecentLogs();
  // Loads `path`; a log that was read goes into the recent logs.
  std::optional<kvt::LoadSummary> LoadAndRemember(const std::string& path, const LogOwner& owner = LogOwner::Own());
  void WriteSettings(const QString& comment);

  kvt::LogFramer framer_;  // its frame buffer is never cleared, not even between loads
  kvt::RecordTable records_;
  std::string logPath_;
  std::unique_ptr<FileDialog> ownDialog_;
  std::unique_ptr<MessageBoxes> ownBoxes_;
  FileDialog& fileDialog_;
  MessageBoxes& messageBoxes_;
  std::unique_ptr<InfoWindow> infoWindow_;  // a window of its own: the program runs on while it is open
  SettingsFileState settingsFile_;
  LoadSettings loadSettings_;
  ArchiveKeeping archive_;  // before the reception, whose sink writes into it
  bool ownStationDeclined_ = false;  // the user would not give the call sign: not asked again this run
  std::unique_ptr<LogArchiver> logArchiver_ = std::make_unique<LogArchiver>();  // the logs loaded, after their load
  Load* load_ = nullptr;    // the running load, if any
  std::unique_ptr<SoundReception> soundReception_;  // while receiving from a sound card; ends after the reception
  std::unique_ptr<Reception, EndReception> reception_;  // while receiving
  RecordingDecoder* recordingDecoder_ = nullptr;  // while a recording is decoded
  bool soundStarting_ = false;  // while Dire Wolf starts for a sound card's reception
  ReceptionView receptionView_;
  ChartedState charted_;
  LayoutFit fit_;

  MenuActions menus_;
  QWidget* client_ = nullptr;
  RecordBar* recordBar_ = nullptr;
  TelemetryPanel* telemetryPanel_ = nullptr;
  std::array<StatusPanel*, 2> statusPanels_{};  // Status 1 (the status byte StatusLow), Status 2 (StatusHigh)
  ChartPanel* chartPanel_ = nullptr;
  std::unique_ptr<BottomBar> bottomBar_;
};

}  // namespace kvt::ui
