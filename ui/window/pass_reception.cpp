/*
 * Drives reception during passes from a timer. Each Step reads the clock, finds the next reception
 * window from the archive's element sets and the sharing position when none is known, counts down
 * to it in the path box, starts the main window's reception when the window opens and stops it at
 * its end. A pass received or failed to start moves skipUntil_ to its end, so the next search
 * begins after it. A failed search is repeated only after kLookAgain, and Apply clears all this
 * state whenever the choice changes.
 */
#include "ui/window/pass_reception.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

#include "ui/dialogs/receive_dialog.h"
#include "ui/file_names.h"
#include "ui/mission/mission_sky.h"
#include "ui/window/main_window.h"
#include "ui/window/mission_command.h"

namespace kvt::ui {
namespace {

// Without a pass (no sets, no place, none in two days) the archive and the settings are looked at again this often.
constexpr std::chrono::seconds kLookAgain{60};

QString Countdown(double seconds) {
  // Rounds up and treats negative time as zero: 3725.2 s becomes 3726, shown as "1:02:06"; hours
  // are not padded.
  const long s = static_cast<long>(std::ceil(std::max(seconds, 0.0)));
  return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

PassReception::PassReception(MainWindow& window, QAction* action, Options options, QObject* parent)
    : QObject(parent), window_(window), options_(std::move(options)), choice_(PassReceptionChoice::Remembered()) {
  if (!options_.clock) options_.clock = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  if (action) connect(action, &QAction::triggered, this, &PassReception::Choose);
  ticks_.setInterval(options_.step);
  connect(&ticks_, &QTimer::timeout, this, &PassReception::Step);
  // Ticking starts only when the remembered choice is on; the first step comes one interval later.
  if (choice_.on) ticks_.start();
}

void PassReception::Choose() {
  PassReceptionDialog dialog(PassReceptionChoice::Remembered(), &window_);
  if (dialog.exec() == QDialog::Accepted) Apply(dialog.Choice());
}

void PassReception::Apply(const PassReceptionChoice& choice) {
  choice.Remember();
  choice_ = choice;
  // Only when a MissionCommand is among the window's children; otherwise nothing is told.
  if (auto* mission = window_.findChild<MissionCommand*>()) mission->StationChanged();  // its next passes' minimum
  // The reception is stopped only when turned off; while still on, a running pass reception is no
  // longer tracked because receiving_ is cleared below.
  if (receiving_ && !choice_.on) window_.StopReceiving();
  receiving_ = false;
  next_.reset();
  lookedAt_ = {};
  status_.clear();
  if (choice_.on) {
    ticks_.start();
    // An immediate step shows the new status without waiting a tick.
    Step();
  } else {
    ticks_.stop();
  }
}

std::optional<orbit::ReceptionWindow> PassReception::FindNext(orbit::UnixTime now) {
  const kvt::ShareSettings sharing = UserConfig().Sharing();
  std::optional<orbit::Place> place;
  if (sharing.latitude && sharing.longitude) place = orbit::Place{*sharing.latitude, *sharing.longitude, 0};
  std::shared_ptr<const orbit::ElementHistory> history;
  if (OpenedArchive opened = ArchiveStore::Open(window_.ArchivePath(), OpenMode::ReadOnly); opened.store) {
    history = ReadElementHistory(*opened.store, sharing.noradId);
  }
  if (!history || !place) {
    // A missing element history is reported before a missing position.
    status_ = !history ? tr("Receiving during passes: no element sets in the archive (zevorin-kvt-archive tle add FILE)")
                       : tr("Receiving during passes: no station position (Settings → Share Frames…)");
    return std::nullopt;
  }
  const orbit::ScheduleRules rules{choice_.minElevationDeg};
  // The search starts no earlier than skipUntil_, so a pass already received or let go is not
  // found again.
  auto next = orbit::NextReceptionWindow(*history, *place, std::max(now, skipUntil_), rules);
  if (!next) status_ = tr("Receiving during passes: no pass above %1° in the next two days").arg(choice_.minElevationDeg);
  return next;
}

void PassReception::Step() {
  // A step during a start could start a second reception, since the start may run the event loop
  // and the timer with it.
  if (!choice_.on || starting_) return;
  const orbit::UnixTime now = options_.clock();
  if (receiving_ && next_) {
    // The user may have stopped it, or the window closed the reception for a failure.
    if (window_.Receiving() && now < next_->end) return;
    // Past the window's end, or the reception already stopped: stop it if still running and skip
    // past this pass.
    if (window_.Receiving()) window_.StopReceiving();
    receiving_ = false;
    skipUntil_ = next_->end;
    next_.reset();
  }
  // A waited-for pass whose end has already gone by is dropped and a new one is looked for.
  if (next_ && now >= next_->end) next_.reset();
  if (!next_) {
    const auto at = std::chrono::steady_clock::now();
    // A default lookedAt_ means search now; otherwise a failed search is repeated only once
    // kLookAgain has passed.
    if (lookedAt_ != std::chrono::steady_clock::time_point{} && at - lookedAt_ < kLookAgain) return;
    next_ = FindNext(now);
    // A found pass clears lookedAt_, so a later failure searches again at once.
    lookedAt_ = next_ ? std::chrono::steady_clock::time_point{} : at;
    if (!next_) {
      Show(status_);
      return;
    }
  }
  const orbit::Pass& pass = next_->pass;
  const QString log = QDir(choice_.folder).filePath(QString::fromStdString(orbit::PassLogName(pass.aos)));
  // Before the window's start, which lies a margin before the rise, only the countdown is shown.
  if (now < next_->start) {
    status_ = tr("Next pass rises %1 UTC, %2° high: receiving in %3 into %4")
                  .arg(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(pass.aos), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                  .arg(std::lround(pass.maxElevationDeg))
                  .arg(Countdown(next_->start - now), log);
    Show(status_);
    return;
  }
  // Its time: unless the window receives or loads already, the pass is received, else it is let go.
  QDir().mkpath(choice_.folder);
  ReceptionChoice reception;
  reception.modem = choice_.modem;
  reception.logPath = LocalPath(log);
  starting_ = true;
  // A loading window or a failed start both leave receiving_ false, and the pass is then skipped.
  receiving_ = !window_.Loading() && window_.StartReceiving(reception);
  starting_ = false;
  if (!receiving_) {
    skipUntil_ = next_->end;
    next_.reset();
  }
}

void PassReception::Show(const QString& text) {
  // While the window loads, its own note is left in place.
  if (!window_.Loading()) window_.ShowNote(text);
}

}  // namespace kvt::ui
