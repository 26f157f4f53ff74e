#pragma once
// Settings → Receive During Passes: while it is on, the window receives
// from the modem during each pass of the satellite over the station, from a
// margin before the rise to a margin after the set, each pass into
// FOLDER/YYYY-MM-DD-HHMM.kss as File → Receive from Modem… would, and the
// path box counts down to the next rise in between. The passes come from
// the archive's element sets and the sharing settings' position, looked at
// again for each pass (orbit/pass_schedule.h decides when).

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "orbit/pass_schedule.h"
#include "ui/dialogs/pass_reception_dialog.h"

class QAction;

namespace kvt::ui {

class MainWindow;

class PassReception : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::function<orbit::UnixTime()> clock;  // none: the system's
    std::chrono::milliseconds step{1000};    // how often the clock is looked at
  };

  // `action` (may be null) opens the dialog; the settings' choice applies from the start.
  PassReception(MainWindow& window, QAction* action, Options options, QObject* parent);

  // Remembers `choice` and follows it from now on.
  void Apply(const PassReceptionChoice& choice);
  // What the window does now: start or stop a pass's reception, or count down.
  void Step();

  // The pass waited for or received; none while off or when none is known.
  const std::optional<orbit::ReceptionWindow>& Next() const { return next_; }
  bool ReceivingPass() const { return receiving_; }
  // The count down, or why there is none (empty while off).
  const QString& Status() const { return status_; }

 private:
  void Choose();
  // The next window from the archive's sets and the station's place; `status_` says why when none.
  std::optional<orbit::ReceptionWindow> FindNext(orbit::UnixTime now);
  void Show(const QString& text);

  MainWindow& window_;
  Options options_;
  PassReceptionChoice choice_;
  QTimer ticks_;
  std::optional<orbit::ReceptionWindow> next_;
  bool receiving_ = false;      // the window receives the pass `next_` for us
  bool starting_ = false;       // a question or notice of the start may run the event loop: no step meanwhile
  orbit::UnixTime skipUntil_ = 0;  // a pass that could not be received is not tried again
  std::chrono::steady_clock::time_point lookedAt_{};  // when no pass was found: looked for again a minute later
  QString status_;
};

}  // namespace kvt::ui
