/*
 * Builds the sound reception choice: an editable list of the capture devices passed in, the chosen
 * device's description beneath it, a baud rate from kBaudChoices, and a log path that is typed or
 * picked through the FileDialog. The constructor builds the widgets first and wires the signals
 * only once buttons_ exists, because ShowDescription and CheckFilled run on each device or log
 * edit, and CheckFilled reaches into the button box. Choice() reads the fields back and turns the
 * log text into the file system's bytes.
 */
#include "ui/dialogs/sound_card_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "audio/direwolf_setup.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/file_names.h"

namespace kvt::ui {
namespace {

// Room for a path in the log field, in average characters.

}  // namespace

SoundCardDialog::SoundCardDialog(const SoundReceptionChoice& proposed, const std::vector<kvt::CaptureDevice>& devices,
                                 FileDialog& files, QWidget* parent)
    : QDialog(parent), files_(files), devices_(devices) {
  setObjectName(QStringLiteral("SoundCardDialog"));
  setWindowTitle(QStringLiteral("Receive from Sound Card"));

  device_ = new QComboBox(this);
  device_->setObjectName(QStringLiteral("SoundDevice"));
  device_->setEditable(true);  // any ALSA name
  // A typed name stays in the edit field only, so the list keeps exactly the devices passed in.
  device_->setInsertPolicy(QComboBox::NoInsert);
  for (const kvt::CaptureDevice& device : devices_) device_->addItem(QString::fromStdString(device.name));
  // On an editable box this shows the proposed device even when it is not in the list.
  device_->setCurrentText(proposed.card.device);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("SoundDeviceDescription"));

  baud_ = new QComboBox(this);
  baud_->setObjectName(QStringLiteral("SoundBaud"));
  for (const kvt::BaudChoice& choice : kvt::kBaudChoices) {
    // Every rate other than 1200 is labelled G3RUH. The rate itself is stored as item data, which
    // Choice() reads back.
    baud_->addItem(QStringLiteral("%1 baud (%2)").arg(choice.baud).arg(choice.baud == 1200 ? "AFSK" : "G3RUH"),
                   choice.baud);
  }
  // findData gives -1 when the proposed rate is not among the choices, and the first choice is
  // then taken.
  baud_->setCurrentIndex(std::max(0, baud_->findData(proposed.card.baud)));

  log_ = new QLineEdit(PathText(proposed.logPath), this);
  log_->setObjectName(QStringLiteral("RecordInto"));
  log_->setMinimumWidth(log_->fontMetrics().averageCharWidth() * kLogFieldCharacters);
  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("RecordIntoBrowse"));
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* deviceColumn = new QVBoxLayout;
  deviceColumn->addWidget(device_);
  deviceColumn->addWidget(description_);

  auto* form = new QFormLayout;
  auto* deviceLabel = new QLabel(QStringLiteral("&Sound card:"), this);
  deviceLabel->setBuddy(device_);
  form->addRow(deviceLabel, deviceColumn);
  auto* baudLabel = new QLabel(QStringLiteral("Ba&ud rate:"), this);
  baudLabel->setBuddy(baud_);
  form->addRow(baudLabel, baud_);
  auto* logLabel = new QLabel(QStringLiteral("&Record into:"), this);
  logLabel->setBuddy(log_);
  form->addRow(logLabel, logRow);
  buttons_ = LayOutDialog(this, form, QStringLiteral("Dire Wolf demodulates the receiver's audio; the level it hears shows "
                                         "beside the status: set the receiver's volume for about 50. A log that "
                                         "exists is appended to."), QStringLiteral("Receive"));
  connect(browse, &QPushButton::clicked, this, &SoundCardDialog::OnBrowse);
  // This is connected after setCurrentText above, so the proposal fires no handler here. The two
  // calls at the end set the first description and the button state instead.
  connect(device_, &QComboBox::currentTextChanged, this, [this] {
    ShowDescription();
    CheckFilled();
  });
  connect(log_, &QLineEdit::textChanged, this, &SoundCardDialog::CheckFilled);
  ShowDescription();
  CheckFilled();
}

SoundReceptionChoice SoundCardDialog::Choice() const {
  SoundReceptionChoice choice;
  choice.card.device = device_->currentText().trimmed();
  choice.card.baud = baud_->currentData().toInt();
  // A relative path is made absolute against the process's current directory before LocalPath
  // recovers its bytes.
  choice.logPath = LocalPath(QFileInfo(log_->text().trimmed()).absoluteFilePath());
  return choice;
}

void SoundCardDialog::ShowDescription() {
  const std::string name = device_->currentText().trimmed().toStdString();
  QString text = QStringLiteral("(not in the sound cards' list: an ALSA name)");
  for (const kvt::CaptureDevice& device : devices_) {
    // The loop has no break, so when two devices share a name the later description wins. The
    // typed text, once trimmed, must match the name exactly.
    if (device.name == name) text = QString::fromStdString(device.description);
  }
  description_->setText(text);
}

void SoundCardDialog::OnBrowse() {
  const QString chosen = files_.ChooseLogToWrite(this, QStringLiteral("Record Into"), log_->text().trimmed());
  // An empty answer means Cancel, and the typed path is left as it was.
  if (!chosen.isEmpty()) log_->setText(chosen);
}

void SoundCardDialog::CheckFilled() {
  // Receive stays disabled while either the device or the log is blank after trimming, for example
  // a log field that holds only spaces.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!device_->currentText().trimmed().isEmpty() &&
                                                      !log_->text().trimmed().isEmpty());
}

}  // namespace kvt::ui
