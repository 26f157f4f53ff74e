#include "ui/window_load_host.h"

#include <QApplication>
#include <QCursor>

#include "pass/load_summary.h"
#include "ui/form1.h"

namespace kvt::ui {

WindowLoadHost::WindowLoadHost(Form1& form, std::chrono::milliseconds yieldInterval)
    : form_(form), yieldInterval_(yieldInterval) {
  sinceLastYield_.start();
}

WindowLoadHost::~WindowLoadHost() { SetBusyPointer(false); }

bool WindowLoadHost::ReportSwitchOn() { return form_.ReportSwitchOn(); }

std::string_view WindowLoadHost::Comment() {
  comment_ = form_.Comment().toStdString();
  return comment_;
}

std::string WindowLoadHost::DecimalMark() { return form_.DecimalMark(); }

void WindowLoadHost::LoadStarted() {
  form_.ClearRecords();
  SetBusyPointer(true);
}

void WindowLoadHost::ShowRoute(std::string_view route) {
  // Every telemetry frame has the same route: the box is only touched when it changes.
  if (route == lastRoute_) return;
  lastRoute_ = route;
  form_.ShowRoute(QString::fromUtf8(route.data(), static_cast<qsizetype>(route.size())));
}

void WindowLoadHost::RecordDecoded(int /*slot*/, const kvt::Payload& payload, std::string_view timestamp) {
  form_.StoreRecord(payload, timestamp);
}

bool WindowLoadHost::YieldDue() { return sinceLastYield_.elapsed() >= yieldInterval_.count(); }

kvt::PassControl WindowLoadHost::Yield() { return ProcessEvents(); }

kvt::PassControl WindowLoadHost::ProcessEvents() {
  if (!stopRequested_) QApplication::processEvents();
  sinceLastYield_.restart();
  return stopRequested_ ? kvt::PassControl::Stop : kvt::PassControl::Continue;
}

void WindowLoadHost::LoadEnded(const kvt::LoadSummary& summary) {
  // The yield after the last frame, if the throttle skipped it.
  if (summary.result != kvt::LoadResult::Finished || ProcessEvents() == kvt::PassControl::Stop) {
    SetBusyPointer(false);
    return;
  }
  form_.EnableRecordScrollBar();
  SetBusyPointer(false);
  form_.ShowCounter();  // before the maximum moves: it shows the value as it stood
  form_.SetRecordMaximum(summary.recordCount);
  form_.ShowRecord(form_.RecordScrollValue());
  form_.ChooseChannel(0);
}

void WindowLoadHost::IoFailed(const kvt::IoFailure& failure) {
  // The box must not show the busy pointer.
  const bool wasBusy = busy_;
  SetBusyPointer(false);
  form_.ShowIoFailure(failure);
  SetBusyPointer(wasBusy);
}

void WindowLoadHost::ReportsRefused(kvt::ReportRefusal refusal, const std::string& path) {
  form_.ShowReportsRefused(refusal, path);
}

void WindowLoadHost::SetBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace kvt::ui
