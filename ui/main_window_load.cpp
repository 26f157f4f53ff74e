// The load of a log into the window: the loading pass runs in the window's
// thread and reaches the window through MainWindow::Load, its host. The host
// yields to the window's events as the pass goes, keeps the busy pointer up
// and, at the end, puts the new records on the scroll bar and the chart.

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>

#include "pass/load_host.h"
#include "pass/load_log.h"
#include "ui/channel_chart.h"
#include "ui/file_names.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/text_box.h"

namespace kvt::ui {
namespace {

// The clock is read once in this many frames: reading it after every frame
// costs a large log more than the rest of the window's share of the load.
constexpr int kFramesPerClockRead = 64;

}  // namespace

class MainWindow::Load : public kvt::LoadHost {
 public:
  // While it lives the window knows it (to stop it) and the Open command waits.
  explicit Load(MainWindow& window) : window_(window) {
    window_.load_ = this;
    window_.openAction_->setEnabled(false);
    sinceLastYield_.start();
  }
  ~Load() override {
    SetBusyPointer(false);
    window_.load_ = nullptr;
    window_.openAction_->setEnabled(true);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

  // The pass ends at its next yield, as interrupted.
  void RequestStop() { stopRequested_ = true; }

  bool ReportSwitchOn() override { return window_.reportsOn_; }

  std::string_view Comment() override {
    comment_ = window_.commentBox_->text().toStdString();
    return comment_;
  }

  std::string DecimalMark() override { return window_.decimalMark_; }

  void LoadStarted() override {
    // The table starts anew, and the chart with it.
    window_.chart_->SetSeries({});
    window_.records_.Clear();
    window_.receptionTimes_.Clear();
    ++window_.loadNumber_;
    window_.chart_->SetEmptyText(QStringLiteral("Loading \u2026"));
    SetBusyPointer(true);
  }

  void ShowRoute(std::string_view route) override {
    // Every telemetry frame has the same route: the box is only touched when it changes.
    if (route == lastRoute_) return;
    lastRoute_ = route;
    window_.routeBox_->Show(QString::fromUtf8(route.data(), static_cast<qsizetype>(route.size())));
  }

  void RecordDecoded(int /*slot*/, const kvt::Payload& payload, std::string_view timestamp) override {
    window_.records_.Append(payload, timestamp);
    window_.receptionTimes_.Append(timestamp);
  }

  // Pending events are processed after a frame once the yield interval has
  // passed since the last time (0: after every frame), and after the last one.
  bool YieldDue() override {
    if (window_.yieldInterval_.count() == 0) return true;
    if (++framesSinceClockRead_ < kFramesPerClockRead) return false;
    framesSinceClockRead_ = 0;
    return sinceLastYield_.elapsed() >= window_.yieldInterval_.count();
  }

  kvt::PassControl Yield() override { return ProcessEvents(); }

  void LoadEnded(const kvt::LoadSummary& summary) override {
    window_.chart_->SetEmptyText(NoLogText());
    // The yield after the last frame, if the throttle skipped it. A stopped
    // load leaves a window that is going away.
    if (summary.result == kvt::LoadResult::Interrupted ||
        (summary.result == kvt::LoadResult::Finished && ProcessEvents() == kvt::PassControl::Stop)) {
      SetBusyPointer(false);
      return;
    }
    SetBusyPointer(false);
    window_.ShowLoadEnd(summary);
  }

  void IoFailed(const kvt::IoFailure& failure) override {
    // The box must not show the busy pointer.
    const bool wasBusy = busy_;
    SetBusyPointer(false);
    window_.messageBoxes_.ShowIoFailure(&window_, failure);
    SetBusyPointer(wasBusy);
  }

  void ReportsRefused(kvt::ReportRefusal refusal, const std::string& path) override {
    window_.messageBoxes_.ShowNotice(
        &window_, QStringLiteral("No report files were written for this log: %1.")
                      .arg(PathText(kvt::RefusalText(refusal, path))));
  }

 private:
  kvt::PassControl ProcessEvents() {
    if (!stopRequested_) QApplication::processEvents();
    sinceLastYield_.restart();
    return stopRequested_ ? kvt::PassControl::Stop : kvt::PassControl::Continue;
  }

  void SetBusyPointer(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }

  MainWindow& window_;
  QElapsedTimer sinceLastYield_;
  bool busy_ = false;
  bool stopRequested_ = false;
  std::string lastRoute_;
  std::string comment_;  // the comment as last read, kept alive for the pass
  int framesSinceClockRead_ = 0;
};

std::optional<kvt::LoadSummary> MainWindow::LoadLog(const std::string& path) {
  if (Loading()) return std::nullopt;  // the pass cannot run twice at once
  Load load(*this);
  logPath_ = path;
  // Only a regular file: a pipe or a device might never end.
  const kvt::LoadSummary summary = kvt::LoadLog(framer_, logPath_, load, kvt::LogKind::RegularFile);
  if (summary.result == kvt::LoadResult::Interrupted) return std::nullopt;
  return summary;
}

void MainWindow::StopLoad() {
  if (load_) load_->RequestStop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  StopLoad();  // nothing is left to show a running load
  QMainWindow::closeEvent(event);
}

}  // namespace kvt::ui
