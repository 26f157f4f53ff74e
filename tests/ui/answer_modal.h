#pragma once
// Answers the next modal window from inside its exec(), as a user would.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Once a visible modal window of type Window shows, hands it to `answer`,
// which reads what the test wants to check and closes it. A window that is
// still open afterwards is answered again (a file dialog still reading its
// folder in the background may ignore an early answer). Checks belong after
// the exec() has returned: a failed check inside `answer` would leave the
// window open.
template <typename Window>
void AnswerNextModal(std::function<void(Window*)> answer) {
  auto* poll = new QTimer(QCoreApplication::instance());  // goes with the application at the latest
  poll->setInterval(10);
  struct Answered {
    bool once = false;
    QPointer<Window> window;  // null once the window is gone
  };
  auto answered = std::make_shared<Answered>();
  auto finish = [poll] {
    poll->stop();
    poll->deleteLater();
  };
  QObject::connect(poll, &QTimer::timeout, [answer, answered, finish] {
    if (answered->once && (!answered->window || !answered->window->isVisible())) return finish();
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    answered->once = true;
    answered->window = window;
    answer(window);
    if (!window->isVisible()) finish();
  });
  poll->start();
}
