// File → "Receive from Sound Card…": Dire Wolf of our own on the sound card
// (SoundReception) is the modem, and the window receives from its KISS port
// as from any modem (MainWindow::Reception), its status in the path box, the
// audio level Dire Wolf hears in a bar at the box's end.

#include <QDateTime>
#include <QFileInfo>

#include "audio/sound_cards.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/receive_dialog.h"
#include "ui/dialogs/sound_card_dialog.h"
#include "ui/file_names.h"
#include "ui/user_config.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/main_window.h"
#include "ui/window/sound_reception.h"

namespace kvt::ui {

void MainWindow::OnReceiveSound() {
  if (Loading()) return;  // the item is disabled meanwhile
  UserConfig config;
  SoundReceptionChoice proposed;
  proposed.card = config.SoundCard();
  proposed.logPath = LocalPath(NewLogPath(config.LastOpenFolder(), QDateTime::currentDateTimeUtc()));
  SoundCardDialog dialog(proposed, kvt::CaptureDevices(), fileDialog_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const SoundReceptionChoice choice = dialog.Choice();
  config.SetSoundCard(choice.card);
  config.SetLastOpenFolder(QFileInfo(PathText(choice.logPath)).absolutePath());
  ReceiveFromSoundCard(choice);
}

bool MainWindow::ReceiveFromSoundCard(const SoundReceptionChoice& choice) {
  if (Loading()) return false;
  auto sound = std::make_unique<SoundReception>(choice.card, bottomBar_->PathBox());
  // Its start lets the window's events go on: nothing else starts meanwhile.
  soundStarting_ = true;
  EnableCommands();
  const std::optional<QString> problem = sound->Start();
  soundStarting_ = false;
  EnableCommands();
  if (problem) {
    messageBoxes_.ShowNotice(this, QStringLiteral("Cannot receive from the sound card %1: %2.").arg(choice.card.device, *problem));
    return false;
  }
  // A box that does not wait: the reception goes on.
  connect(sound.get(), &SoundReception::News, this, [this](const QString& news) {
    messageBoxes_.ShowNoticeAside(this, QStringLiteral("Sound card: %1.").arg(news));
  });
  ReceptionChoice reception;
  reception.modem.host = QStringLiteral("127.0.0.1");
  reception.modem.port = QString::number(sound->KissPort());
  reception.logPath = choice.logPath;
  reception.soundCard = choice.card.device.toStdString();
  soundReception_ = std::move(sound);
  if (StartReceiving(reception)) return true;
  soundReception_.reset();
  return false;
}

}  // namespace kvt::ui
