#pragma once
// The main window: the record view, the channel chart and the load of a log.
//
// The window owns no decoding state: it shows the DecodingState it is given
// and runs the loading pass on it.

#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "decoder/decoding_state.h"
#include "decoder/io_failure.h"
#include "decoder/load_log.h"
#include "decoder/telemetry_record.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace kvt::ui {

class ChannelChart;
class Lamp;
class WindowLoadHost;

inline constexpr int kStatusBits = 8;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the start-up handler before the window is first shown.
  explicit Form1(kvt::DecodingState& state, QWidget* parent = nullptr);
  ~Form1() override;

  // Channel names and units on the labels; empties the value boxes 0 to 3.
  void InitChannels();
  // Shows record slot n.
  void ShowRecord(int n);
  // A click on channel option `index`: highlights its value box and charts it.
  void SelectChannel(int index);
  // Charts channel c over the records counted so far.
  void ShowChannelChart(int c);

  // Loads the log at `path` in this thread, processing the window's events as
  // it goes. Nothing when refused (another load runs) or stopped (the program ends).
  std::optional<kvt::LoadSummary> LoadLog(const QString& path);
  bool Loading() const { return activeLoad_ != nullptr; }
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
  void ShowReportsSkipped(const std::string& reportPath);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildTopBar(QWidget* client);
  void BuildTelemetryFrame(QWidget* client);
  void BuildStatusFrames(QWidget* client);
  void BuildChartFrame(QWidget* client);
  void BuildBottomBar(QWidget* client);
  void ConnectHandlers();
  void CentreOnScreen();

  void HScroll1_Change(int value);
  void MSChart1_RowClicked(int row);

  kvt::DecodingState& state_;
  std::string decimalMark_;
  std::chrono::milliseconds yieldInterval_{15};
  WindowLoadHost* activeLoad_ = nullptr;

  QFont normalFont_;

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
