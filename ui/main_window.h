#pragma once
// The main window: the record view, the channel chart, the commands, the
// comment box and the load of a log.
//
// The window owns the frame buffer (kept from load to load) and the record
// table of the last load, and runs the loading pass on them. The Open dialog
// and the message boxes come from outside, so that tests can answer them
// (null: the real ones). Controls keep the names of the layout table as
// object names (Text2, HScroll1, MSChart1, ...): tests find them by these.

#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "decoder/log_framer.h"
#include "decoder/record_table.h"
#include "decoder/telemetry_record.h"
#include "pass/load_summary.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollBar;

namespace kvt::ui {

class ChannelChart;
class FileDialog;
class InfoWindow;
class Lamp;
class MessageBoxes;

inline constexpr int kStatusBits = 8;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads the comment from the settings file before the window is first shown.
  explicit MainWindow(FileDialog* dialog = nullptr, MessageBoxes* boxes = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // What the Open command does once a file is chosen ("" for none): the
  // channel labels, the path box, and the load. Also the log given at start.
  std::optional<kvt::LoadSummary> OpenLog(const QString& path);

  // Loads the log at `path` in this thread, processing the window's events as
  // it goes. Nothing when refused (another load runs) or stopped (the program ends).
  std::optional<kvt::LoadSummary> LoadLog(const QString& path);
  bool Loading() const { return load_ != nullptr; }

  // The records of the last load (of the running one, so far).
  const kvt::RecordTable& Records() const { return records_; }
  int RecordCount() const { return records_.Count(); }
  // The log being or last loaded, in the file system's encoding.
  const std::string& LogPath() const { return logPath_; }
  // Where the comment is kept, fixed at start-up.
  const QString& SettingsPath() const { return settingsPath_; }
  // How long a load may go without processing the window's events (0: after every frame).
  void SetYieldInterval(std::chrono::milliseconds interval) { yieldInterval_ = interval; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class Load;
  // A running load ends at its next yield, as interrupted.
  void StopLoad();

  void BuildControls();
  void BuildMenus();
  void BuildTopBar(QWidget* client);
  void BuildTelemetryFrame(QWidget* client);
  void BuildStatusFrames(QWidget* client);
  void BuildChartFrame(QWidget* client);
  void BuildBottomBar(QWidget* client);
  void ConnectHandlers();
  void CentreOnScreen();

  // The record view.
  void ShowChannelNames();
  void ShowRecord(int n);
  void ShowCounter();
  void SetRecordMaximum(int recordCount);
  // The chart.
  void SelectChannel(int index);
  void ChartChannel(int channel);

  // Handlers of the controls' events.
  void OnStartUp();
  void OnRecordScrolled(int value);
  void OnPointClicked(int row);
  void OnFilesDropped(const QStringList& paths);
  void OnOpen();
  void OnExit();
  void OnInfo();
  void OnCommentChanged();

  void WriteSettings(const QString& comment);

  kvt::LogFramer framer_;  // its frame buffer is never cleared, not even between loads
  kvt::RecordTable records_;
  std::string logPath_;
  std::unique_ptr<FileDialog> ownDialog_;
  std::unique_ptr<MessageBoxes> ownBoxes_;
  FileDialog& fileDialog_;
  MessageBoxes& messageBoxes_;
  std::unique_ptr<InfoWindow> infoWindow_;  // a window of its own: the program runs on while it is open
  QString settingsPath_;
  bool settingsFailureShown_ = false;  // an unwritable settings file is told once per run
  std::string decimalMark_;
  std::chrono::milliseconds yieldInterval_{15};
  Load* load_ = nullptr;  // the running load, if any

  QFont normalFont_;

  QMenu* fileMenu_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QMenu* settingsMenu_ = nullptr;
  QAction* reportSwitch_ = nullptr;  // "Write TLM File"
  QAction* infoAction_ = nullptr;

  QLineEdit* timestampBox_ = nullptr;
  QLineEdit* routeBox_ = nullptr;
  QLineEdit* hexDumpBox_ = nullptr;
  QScrollBar* recordScrollBar_ = nullptr;
  QLineEdit* counterBox_ = nullptr;
  QGroupBox* chartFrame_ = nullptr;
  QGroupBox* telemetryFrame_ = nullptr;
  QGroupBox* statusLowFrame_ = nullptr;
  QGroupBox* statusHighFrame_ = nullptr;
  std::array<QRadioButton*, kChannelCount> channelOptions_{};
  std::array<QLabel*, kChannelCount> channelLabels_{};
  std::array<QLineEdit*, kChannelCount> valueBoxes_{};
  std::array<QLabel*, kChannelCount> unitLabels_{};
  QLabel* edacLabel_ = nullptr;
  QLineEdit* edacBox_ = nullptr;
  std::array<Lamp*, kStatusBits> statusLowLamps_{};   // lamp k shows bit 7 - k
  std::array<QLabel*, kStatusBits> statusLowLabels_{};
  std::array<Lamp*, kStatusBits> statusHighLamps_{};
  std::array<QLabel*, kStatusBits> statusHighLabels_{};
  ChannelChart* chart_ = nullptr;
  QLineEdit* commentBox_ = nullptr;
  QLineEdit* pathBox_ = nullptr;
};

}  // namespace kvt::ui
