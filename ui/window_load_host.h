#pragma once
// How a loading pass takes part in the window: the route box, the busy
// pointer, the yield to the window's events and the steps at the end of a load.

#include <QElapsedTimer>

#include <chrono>
#include <string>

#include "pass/load_host.h"

namespace kvt::ui {

class Form1;

class WindowLoadHost : public kvt::LoadHost {
 public:
  // Pending events are processed after a frame once `yieldInterval` has
  // passed since the last time (0: after every frame), and after the last one.
  WindowLoadHost(Form1& form, std::chrono::milliseconds yieldInterval);
  ~WindowLoadHost() override;
  WindowLoadHost(const WindowLoadHost&) = delete;
  WindowLoadHost& operator=(const WindowLoadHost&) = delete;

  // The pass ends at its next yield, as interrupted.
  void RequestStop() { stopRequested_ = true; }

  bool ReportSwitchOn() override;
  std::string_view Comment() override;
  std::string DecimalMark() override;

  void LoadStarted() override;
  void ShowRoute(std::string_view route) override;
  void RecordDecoded(int slot, const kvt::Payload& payload, std::string_view timestamp) override;
  bool YieldDue() override;
  kvt::PassControl Yield() override;
  void LoadEnded(const kvt::LoadSummary& summary) override;

  void IoFailed(const kvt::IoFailure& failure) override;
  void ReportsRefused(kvt::ReportRefusal refusal, const std::string& path) override;

 private:
  kvt::PassControl ProcessEvents();
  void SetBusyPointer(bool busy);

  Form1& form_;
  const std::chrono::milliseconds yieldInterval_;
  QElapsedTimer sinceLastYield_;
  bool busy_ = false;
  bool stopRequested_ = false;
  std::string lastRoute_;
  std::string comment_;  // the comment as last read, kept alive for the pass
};

}  // namespace kvt::ui
