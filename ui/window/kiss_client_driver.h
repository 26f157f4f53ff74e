#pragma once
// Runs a reception (kvt::ReceptionEngine, its modem connection) in the
// window's event loop, the way the command line runs it under poll(): a
// socket notifier watches the connection's descriptor for what it waits
// for (writable while connecting, readable once connected), a timer wakes it
// at its deadline (the next try, or the end of a connection attempt), and
// each wake-up is one Step. No thread: the frames are recorded and decoded
// in the window's thread.

#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace kvt {
class ReceptionEngine;
}

namespace kvt::ui {

class KissClientDriver : public QObject {
  Q_OBJECT

 public:
  // `stepped` runs after every step of the engine.
  KissClientDriver(kvt::ReceptionEngine& engine, std::function<void()> stepped, QObject* parent = nullptr);

  // Begins the first connection, then watches.
  void Start();

 private:
  void Step(short revents);
  // Watches what the connection waits for now: a new notifier where its
  // descriptor or its wish changed, and the timer for its deadline.
  void Watch();

  kvt::ReceptionEngine& engine_;
  std::function<void()> stepped_;
  QSocketNotifier* notifier_ = nullptr;  // a child; replaced ones go with deleteLater
  short watchedEvents_ = 0;
  QTimer deadline_;
};

}  // namespace kvt::ui
