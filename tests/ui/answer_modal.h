#pragma once
// Answers the next modal window from inside its exec(), as a user would.

#include <QApplication>
#include <QTimer>
#include <functional>

// Once a visible modal window of type Window shows, hands it to `answer`,
// which reads what the test wants to check and closes it. Checks belong after
// the exec() has returned: a failed check inside `answer` would leave the
// window open.
template <typename Window>
void AnswerNextModal(std::function<void(Window*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(window);
  });
  poll->start();
}
