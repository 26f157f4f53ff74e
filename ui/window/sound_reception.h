#pragma once
// Dire Wolf on a sound card while the window receives from it: started
// before the reception connects to its KISS port, watched from the event
// loop (what it says, the audio level it hears), started again when it dies
// (1 s, 2 s, ... up to 30 s later, on the same port, which the reception
// connects to again), and ended with this object. The level shows in a
// LevelBar at the right end of the status box.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ui/user_config.h"

namespace kvt {
class DirewolfModem;
}

namespace kvt::ui {

class LevelBar;
class TextBox;

class SoundReception : public QObject {
  Q_OBJECT

 public:
  // The level bar goes into `statusBox` while this lives.
  SoundReception(SoundCardChoice card, TextBox* statusBox);
  ~SoundReception() override;
  SoundReception(const SoundReception&) = delete;
  SoundReception& operator=(const SoundReception&) = delete;

  // Starts Dire Wolf and waits, the window's events going on, until its KISS
  // port is open; else why not, in words the user can act on.
  std::optional<QString> Start();
  int KissPort() const { return port_; }
  const SoundCardChoice& Card() const { return card_; }

 signals:
  // Dire Wolf stopped or was started again, for the user.
  void News(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch();
  void Restart();
  void PlaceBar();

  SoundCardChoice card_;
  QPointer<TextBox> statusBox_;
  QPointer<LevelBar> bar_;  // in the status box
  int port_ = 0;
  std::unique_ptr<kvt::DirewolfModem> direwolf_;  // none while it waits to be started again
  QTimer watch_;
  std::chrono::steady_clock::time_point restartAt_;
  std::chrono::seconds retry_{1};
};

// What the user can do about a Dire Wolf that stopped, by what it said last.
QString SoundCardAdvice(const std::string& lastWords);

}  // namespace kvt::ui
