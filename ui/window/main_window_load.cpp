// The load of a log into the window, and the load's host (see main_window_load.h).

#include "ui/window/main_window_load.h"
#include "ui/window/recording_decoder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "decoder/frame_layout.h"
#include "load/load_log.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/file_names.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/text_box.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/main_window.h"
#include "ui/window/mission_command.h"
#include "ui/window/record_bar.h"

namespace kvt::ui {
namespace {

// The clock is read once in this many frames: reading it after every frame
// costs a large log more than the rest of the window's share of the load.
constexpr int kFramesPerClockRead = 64;

// The most records a log of this size can hold, each a frame of its own;
// bounded, so that a huge file asks no more than 512 MB of address space.
std::size_t MostRecordsIn(const std::string& path) {
  constexpr std::uintmax_t kMostReserved = std::uintmax_t{1} << 26;
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, unknown);
  if (unknown) return 0;
  return static_cast<std::size_t>(std::min<std::uintmax_t>(size / kvt::kTelemetryFrameLength, kMostReserved));
}

}  // namespace

MainWindow::Load::Load(MainWindow& window, Kind kind, LogOwner owner)
    : window_(window),
      kind_(kind),
      owner_(std::move(owner)),
      comment_(window.bottomBar_->CommentBox()->text().toStdString()) {
  commentTyped_ = QObject::connect(window_.bottomBar_->CommentBox(), &QLineEdit::textChanged, &window_,
                                   [this](const QString& text) { comment_ = text.toStdString(); });
  window_.load_ = this;
  window_.EnableCommands();
  sinceLastYield_.start();
}

MainWindow::Load::~Load() {
  QObject::disconnect(commentTyped_);
  SetBusyPointer(false);
  window_.load_ = nullptr;
  window_.EnableCommands();
}

void MainWindow::Load::ReceptionBegins() {
  receiving_ = true;
  SetBusyPointer(false);
}

void MainWindow::Load::LoadStarted() {
  // The table starts anew, and the chart with it.
  started_ = true;
  window_.chartPanel_->Chart()->SetSeries({});
  window_.records_.Clear();
  if (kind_ == Kind::LogFile) window_.records_.Reserve(MostRecordsIn(window_.logPath_));
  ++window_.charted_.loadNumber;
  window_.chartPanel_->Chart()->SetEmptyText(QStringLiteral("Loading \u2026"));
  // Before the busy pointer: an archive that cannot be opened is told in a
  // box, and the station's call sign may be asked for. Never the comment: it
  // may be anything, and the archive would take a change of it for another
  // station hearing the same frames.
  if (kind_ == Kind::LogFile && window_.ArchiveToKeepIn(false)) {
    const std::optional<std::string> station = owner_.own ? window_.OwnStation() : owner_.station;
    keepInArchive_ = station.has_value();
    archiveStation_ = station.value_or(std::string());
  }
  SetBusyPointer(true);
  // The log opened: it is remembered now, while its reports are still empty.
  // After the load, the settings file's flush to disk would wait until the
  // whole of the reports is written out, and the window with it.
  if (kind_ == Kind::LogFile) {
    UserConfig().AddRecentLog(window_.logPath_);
    window_.ShowRecentLogs();
  }
}

void MainWindow::Load::ShowRoute(std::string_view route) {
  // Every telemetry frame has the same route: the box is only touched when it changes.
  if (route == lastRoute_) return;
  lastRoute_ = route;
  window_.recordBar_->ShowRoute(QString::fromUtf8(route.data(), static_cast<qsizetype>(route.size())));
}

void MainWindow::Load::RecordDecoded(int /*slot*/, const kvt::Payload& payload, std::string_view timestamp,
                                     std::optional<std::int64_t> timeMs) {
  window_.records_.Append(payload, timestamp, timeMs);
}

void MainWindow::Load::ArchiveLog(kvt::LoadResult result) {
  // What an interrupted load read is left out: the window is going away.
  const bool read = result == kvt::LoadResult::Finished || result == kvt::LoadResult::NoKissFile;
  if (!keepInArchive_ || !read) return;
  window_.logArchiver_->Add({window_.archive_.Path(), window_.logPath_, archiveStation_});
}

// Pending events are processed after a frame once the yield interval has
// passed since the last time (0: after every frame), and after the last one.
// A reception's batches come from the event loop: they never yield.
bool MainWindow::Load::YieldDue() {
  if (receiving_) return false;
  if (window_.loadSettings_.yieldInterval.count() == 0) return true;
  if (++framesSinceClockRead_ < kFramesPerClockRead) return false;
  framesSinceClockRead_ = 0;
  return sinceLastYield_.elapsed() >= window_.loadSettings_.yieldInterval.count();
}

void MainWindow::Load::LoadEnded(const kvt::LoadSummary& summary) {
  ArchiveLog(summary.result);
  window_.chartPanel_->Chart()->SetEmptyText(NoLogText());
  if (kind_ == Kind::Reception) {
    // Stopped while it read the log: the window is going away.
    SetBusyPointer(false);
    if (started_ && summary.result != kvt::LoadResult::Interrupted) window_.ShowReceivedRecords();
    return;
  }
  // The yield after the last frame, if the throttle skipped it. A stopped
  // load leaves a window that is going away.
  if (summary.result == kvt::LoadResult::Interrupted ||
      (summary.result == kvt::LoadResult::Finished && ProcessEvents() == kvt::LoadControl::Stop)) {
    SetBusyPointer(false);
    return;
  }
  SetBusyPointer(false);
  window_.ShowLoadEnd(summary);
}

void MainWindow::Load::IoFailed(const kvt::IoFailure& failure) {
  // Any file but the log is one of its reports: they stop, the log goes on.
  const QString consequence =
      failure.path == window_.logPath_
          ? QString()
          : QStringLiteral("The log is shown without its reports. Settings \u2192 Write TLM File switches the "
                           "reports off.");
  if (receiving_) {
    // Not inside the batch: a box waits for the user in an event loop of its own.
    QTimer::singleShot(0, &window_, [window = &window_, failure, consequence] {
      window->messageBoxes_.ShowIoFailure(window, failure, consequence);
    });
    return;
  }
  // The box must not show the busy pointer.
  const bool wasBusy = busy_;
  SetBusyPointer(false);
  window_.messageBoxes_.ShowIoFailure(&window_, failure, consequence);
  SetBusyPointer(wasBusy);
}

void MainWindow::Load::ReportsRefused(kvt::ReportRefusal refusal, const std::string& path) {
  window_.messageBoxes_.ShowNotice(&window_, QStringLiteral("No report files were written for this log: %1.")
                                                 .arg(PathText(kvt::RefusalText(refusal, path))));
}

kvt::LoadControl MainWindow::Load::ProcessEvents() {
  if (!stopRequested_) QApplication::processEvents();
  sinceLastYield_.restart();
  return stopRequested_ ? kvt::LoadControl::Stop : kvt::LoadControl::Continue;
}

void MainWindow::Load::SetBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

std::optional<kvt::LoadSummary> MainWindow::LoadLog(const std::string& path, const LogOwner& owner) {
  if (Loading()) return std::nullopt;  // the load cannot run twice at once
  Load load(*this, Load::Kind::LogFile, owner);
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
  if (recordingDecoder_) recordingDecoder_->Stop();
  StopReceiving();
  // The mission window belongs to this one: the program ends with it.
  if (auto* mission = findChild<MissionCommand*>()) mission->Close();
  QMainWindow::closeEvent(event);
}

}  // namespace kvt::ui
