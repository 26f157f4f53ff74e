#pragma once
// Pictures of the window's sound parts for the documentation: the window
// receiving from a sound card (the level bar at the status's end), and the
// Receive from Sound Card and Decode Recording dialogs. No sound card is
// needed: the card is an ALSA PCM of our own, the "file" plugin playing
// frames made by Dire Wolf's gen_packets.

#include <QString>

#include <functional>

class QWidget;

namespace kvt::ui {
class MainWindow;
}

namespace kvt::screenshot {

// Saves a widget's picture to a path; false when it could not.
using SavePicture = std::function<bool(QWidget&, const QString&)>;

// Receives from the played card into a new log until the level and the
// last records of `log` (played as frames) have come; false when they did not.
bool ReceiveFromPlayedCard(kvt::ui::MainWindow& window, const QString& workFolder, const QString& log);
// dialog-sound-card.png and dialog-decode-recording.png in `folder`.
bool SaveSoundDialogs(QWidget& window, const QString& folder, const SavePicture& save);

}  // namespace kvt::screenshot
