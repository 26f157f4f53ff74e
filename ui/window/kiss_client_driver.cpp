#include "ui/window/kiss_client_driver.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>

#include "station/reception_engine.h"

namespace kvt::ui {

KissClientDriver::KissClientDriver(kvt::ReceptionEngine& engine, std::function<void()> stepped, QObject* parent)
    : QObject(parent), engine_(engine), stepped_(std::move(stepped)) {
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] { Step(0); });
}

void KissClientDriver::Start() {
  engine_.Start();
  Watch();
  if (stepped_) stepped_();
}

void KissClientDriver::Step(short revents) {
  engine_.Step(revents, kvt::Clock::now());
  Watch();
  if (stepped_) stepped_();
}

void KissClientDriver::Watch() {
  const int fd = engine_.Fd();
  const short events = engine_.Events();
  // A new socket under the same number is watched alike: the event loop polls descriptors by number.
  if (!notifier_ || notifier_->socket() != fd || watchedEvents_ != events) {
    if (notifier_) {
      // It may be the one whose signal runs this step: it goes once the step is over.
      notifier_->setEnabled(false);
      notifier_->deleteLater();
      notifier_ = nullptr;
    }
    if (fd >= 0) {
      const bool writing = (events & POLLOUT) != 0;
      notifier_ = new QSocketNotifier(fd, writing ? QSocketNotifier::Write : QSocketNotifier::Read, this);
      connect(notifier_, &QSocketNotifier::activated, this, [this, events] { Step(events); });
    }
    watchedEvents_ = events;
  }

  const kvt::Clock::time_point deadline = engine_.Deadline();
  if (deadline == kvt::Clock::time_point::max()) {
    deadline_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - kvt::Clock::now());
  deadline_.start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 24 * 3600 * 1000)));
}

}  // namespace kvt::ui
