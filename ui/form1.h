#pragma once
// The main window: the record view, the channel chart, the commands, the
// comment box and the load of a log.
//
// The window owns the frame buffer (kept from load to load) and the record
// table of the last load, and runs the loading pass on them. The Open dialog
// and the message boxes come from outside, so that tests can answer them
// (null: the real ones).

#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/io_failure.h"
#include "decoder/log_framer.h"
#include "decoder/record_table.h"
#include "decoder/telemetry_record.h"
#include "pass/load_summary.h"
#include "reports/report_writer.h"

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
class Info;
class Lamp;
class MessageBoxes;
class WindowLoadHost;

inline constexpr int kStatusBits = 8;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the start-up handler before the window is first shown.
  explicit Form1(FileDialog* dialog = nullptr, MessageBoxes* boxes = nullptr, QWidget* parent = nullptr);
  ~Form1() override;

  // Channel names and units on the labels; empties the value boxes 0 to 3.
  void InitChannels();
  // Shows record slot n.
  void ShowRecord(int n);
  // A click on channel option `index`: highlights its value box and charts it.
  void SelectChannel(int index);
  // Charts channel c over the records counted so far.
  void ShowChannelChart(int c);

  // What the Open command does once a file is chosen ("" for none): the
  // channel labels, the path box, and the load. Also the log given at start.
  std::optional<kvt::LoadSummary> OpenLog(const QString& path);

  // Loads the log at `path` in this thread, processing the window's events as
  // it goes. Nothing when refused (another load runs) or stopped (the program ends).
  std::optional<kvt::LoadSummary> LoadLog(const QString& path);
  bool Loading() const { return activeLoad_ != nullptr; }
  // The records of the last load (of the running one, so far).
  const kvt::RecordTable& Records() const { return records_; }
  int RecordCount() const { return records_.Count(); }
  // The log being or last loaded, in the file system's encoding.
  const std::string& LogPath() const { return logPath_; }
  // Where the comment is kept, fixed at start-up.
  const QString& SettingsPath() const { return settingsPath_; }
  // How long a load may go without processing the window's events (0: after every frame).
  void SetYieldInterval(std::chrono::milliseconds interval) { yieldInterval_ = interval; }

  // What the load reads and drives (see WindowLoadHost).
  bool ReportSwitchOn() const;
  QString Comment() const;
  std::string DecimalMark() const { return decimalMark_; }
  void ShowRoute(const QString& route);
  void EnableRecordScrollBar();
  void ShowCounter();
  void SetRecordMaximum(int recordCount);
  int RecordScrollValue() const;
  void ChooseChannel(int index);
  void ShowIoFailure(const kvt::IoFailure& failure);
  void ShowReportsRefused(kvt::ReportRefusal refusal, const std::string& path);
  void ClearRecords() { records_.Clear(); }
  void StoreRecord(const kvt::Payload& payload, std::string_view timestamp) { records_.Append(payload, timestamp); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class ActiveLoad;

  void BuildControls();
  void BuildMenus();
  void BuildTopBar(QWidget* client);
  void BuildTelemetryFrame(QWidget* client);
  void BuildStatusFrames(QWidget* client);
  void BuildChartFrame(QWidget* client);
  void BuildBottomBar(QWidget* client);
  void ConnectHandlers();
  void CentreOnScreen();

  // Handlers, named after their control and event.
  void Form_Load();
  void HScroll1_Change(int value);
  void MSChart1_RowClicked(int row);
  void MSChart1_FilesDropped(const QStringList& paths);
  void MenuFileOpen_Click();
  void MenuFileExit_Click();
  void MnuInfo_Click();
  void Text7_Change();

  void WriteSettings(const QString& comment);

  kvt::LogFramer framer_;  // its frame buffer is never cleared, not even between loads
  kvt::RecordTable records_;
  std::string logPath_;
  std::unique_ptr<FileDialog> ownDialog_;
  std::unique_ptr<MessageBoxes> ownBoxes_;
  FileDialog& commonDialog1_;
  MessageBoxes& messageBoxes_;
  std::unique_ptr<Info> info_;  // a window of its own: the program runs on while it is open
  QString settingsPath_;
  bool settingsFailureShown_ = false;  // an unwritable settings file is told once per run
  std::string decimalMark_;
  std::chrono::milliseconds yieldInterval_{15};
  WindowLoadHost* activeLoad_ = nullptr;

  QFont normalFont_;

  QMenu* mnuFile_ = nullptr;
  QAction* menuFileOpen_ = nullptr;
  QAction* menuFileExit_ = nullptr;
  QMenu* mnuSettings_ = nullptr;
  QAction* writeTLMFile_ = nullptr;  // the report switch
  QAction* mnuInfo_ = nullptr;

  // Controls, named as on the layout.
  QLineEdit* text3Timestamp_ = nullptr;  // Text3(0)
  QLineEdit* text3Route_ = nullptr;      // Text3(3)
  QLineEdit* text6_ = nullptr;
  QScrollBar* hScroll1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  QGroupBox* frame3_ = nullptr;
  QGroupBox* frame4_ = nullptr;
  std::array<QRadioButton*, kChannelCount> option1_{};
  std::array<QLabel*, kChannelCount> label1_{};
  std::array<QLineEdit*, kChannelCount> text1_{};
  std::array<QLabel*, kChannelCount> label2_{};
  QLabel* label5_ = nullptr;
  QLineEdit* text5_ = nullptr;
  std::array<Lamp*, kStatusBits> shape1_{};
  std::array<QLabel*, kStatusBits> label3_{};
  std::array<Lamp*, kStatusBits> shape2_{};
  std::array<QLabel*, kStatusBits> label4_{};
  ChannelChart* msChart1_ = nullptr;
  QLineEdit* text7_ = nullptr;
  QLineEdit* text4_ = nullptr;
};

}  // namespace kvt::ui
