#pragma once
// "Receive from Sound Card…": the capture device Dire Wolf listens to (the
// sound cards' list, as zevorin-kvt-decode --audio-list gives it; any other
// ALSA name may be typed), the baud rate, and the log to record into. A log
// that exists is appended to; the proposal is a new one named after the time.

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "audio/sound_cards.h"
#include "ui/user_config.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace kvt::ui {

class FileDialog;

struct SoundReceptionChoice {
  SoundCardChoice card;
  std::string logPath;  // the file system's bytes
};

class SoundCardDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `proposed` among `devices`; "Browse…" asks `files` for another log.
  SoundCardDialog(const SoundReceptionChoice& proposed, const std::vector<kvt::CaptureDevice>& devices,
                  FileDialog& files, QWidget* parent = nullptr);

  SoundReceptionChoice Choice() const;

 private:
  void OnBrowse();
  void ShowDescription();
  void CheckFilled();

  FileDialog& files_;
  std::vector<kvt::CaptureDevice> devices_;
  QComboBox* device_ = nullptr;
  QLabel* description_ = nullptr;
  QComboBox* baud_ = nullptr;
  QLineEdit* log_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kvt::ui
