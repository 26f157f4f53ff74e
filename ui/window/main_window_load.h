#pragma once
// The window's host of the load (private to the main window's
// files): the load runs in the window's thread and reaches the window
// through it. For a load of a log file the host yields to the window's
// events as the load goes, keeps the busy pointer up and, at the end, puts
// the new records on the scroll bar and the chart.
//
// A reception's load runs on the same host: while it reads what the log
// holds already it yields like a load; once frames come from the modem the
// load is fed from the window's event loop, one batch at a time, so it never
// yields (nor stops) inside a batch, and what it has to tell is shown once
// the batch is done.

#include <QElapsedTimer>
#include <QMetaObject>

#include <optional>
#include <string>
#include <string_view>

#include "load/load_host.h"
#include "ui/window/main_window.h"

namespace kvt::ui {

class MainWindow::Load : public kvt::LoadHost {
 public:
  enum class Kind { LogFile, Reception };

  // While it lives the window knows it (to stop it), and the commands that
  // load wait.
  explicit Load(MainWindow& window, Kind kind = Kind::LogFile, LogOwner owner = LogOwner::Own());
  ~Load() override;
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

  // The load ends at its next yield, as interrupted.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }
  // A reception: the log's earlier passes are read; the frames received come next.
  void ReceptionBegins();

  bool ReportSwitchOn() override { return window_.loadSettings_.reportsOn; }
  std::string_view Comment() override { return comment_; }
  std::string DecimalMark() override { return window_.loadSettings_.decimalMark; }
  std::vector<std::string> FilesRead() override { return window_.loadSettings_.filesRead; }
  void LoadStarted() override;
  void ShowRoute(std::string_view route) override;
  void RecordDecoded(int slot, const kvt::Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override;
  bool YieldDue() override;
  kvt::LoadControl Yield() override { return ProcessEvents(); }
  void LoadEnded(const kvt::LoadSummary& summary) override;
  void IoFailed(const kvt::IoFailure& failure) override;
  void ReportsRefused(kvt::ReportRefusal refusal, const std::string& path) override;

 private:
  kvt::LoadControl ProcessEvents();
  void SetBusyPointer(bool busy);
  // A log that was read goes into the archive after the load, in the background.
  void ArchiveLog(kvt::LoadResult result);

  MainWindow& window_;
  const Kind kind_;
  const LogOwner owner_;
  QElapsedTimer sinceLastYield_;
  bool busy_ = false;
  bool stopRequested_ = false;
  bool started_ = false;    // the load began
  bool receiving_ = false;  // a reception's frames come in batches
  std::string lastRoute_;
  // The comment box's text, kept as the user types: the load asks for it
  // every frame, and reading the box each time would cost a large log more
  // than the window's whole share of the load. A change typed during the
  // load (in a yield) applies from the next frame.
  std::string comment_;
  QMetaObject::Connection commentTyped_;
  int framesSinceClockRead_ = 0;
  bool keepInArchive_ = false;  // a log's load with Keep in Archive on, the archive open and its station known
  std::string archiveStation_;  // who heard the log's records
};

}  // namespace kvt::ui
