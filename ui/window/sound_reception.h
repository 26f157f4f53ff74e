#pragma once
// Dire Wolf on a sound card while the window receives from it: started
// before the reception connects to its KISS port, watched from the event
// loop (what it says, the audio level it hears), kept running (see
// audio/direwolf_keeper.h) and ended with this object. The level shows in a
// LevelBar at the right end of the status box.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "ui/user_config.h"

namespace kvt {
class DirewolfKeeper;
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
  int KissPort() const;
  const SoundCardChoice& Card() const { return card_; }

 signals:
  // Dire Wolf stopped or was started again, for the user.
  void News(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch();
  void PlaceBar();

  SoundCardChoice card_;
  QPointer<TextBox> statusBox_;
  QPointer<LevelBar> bar_;  // in the status box
  std::unique_ptr<kvt::DirewolfKeeper> keeper_;  // from Start() on
  QTimer watch_;
};

// What the user can do about a Dire Wolf that stopped, by what it said last.
QString SoundCardAdvice(const std::string& lastWords);

}  // namespace kvt::ui
