/*
 * Holds the pass-reception settings and the dialog that edits them. PassReceptionChoice loads
 * itself from UserConfig and stores itself back. The dialog shows a proposed choice, and Choice
 * reads the widgets back. CheckFilled runs on each edit and keeps OK disabled while receiving is
 * on and the modem or folder is not filled in.
 */
#include "ui/dialogs/pass_reception_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/modem_fields.h"
#include "ui/dialogs/dialog_layout.h"

namespace kvt::ui {
namespace {

constexpr int kFolderFieldCharacters = 40;

}  // namespace

PassReceptionChoice PassReceptionChoice::Remembered() {
  const UserConfig config;
  PassReceptionChoice choice;
  choice.on = config.ReceiveDuringPasses();
  choice.modem = config.Modem();
  choice.folder = config.PassRecordFolder();
  // An empty remembered folder becomes "passes" in the home folder, for example /home/u/passes.
  if (choice.folder.isEmpty()) choice.folder = QDir::home().filePath(QStringLiteral("passes"));
  choice.minElevationDeg = config.PassMinElevation();
  return choice;
}

void PassReceptionChoice::Remember() const {
  // Every field is written as given, including an empty modem or folder.
  UserConfig config;
  config.SetReceiveDuringPasses(on);
  config.SetModem(modem);
  config.SetPassRecordFolder(folder);
  config.SetPassMinElevation(minElevationDeg);
}

PassReceptionDialog::PassReceptionDialog(const PassReceptionChoice& proposed, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PassReceptionDialog"));
  setWindowTitle(QStringLiteral("Receive During Passes"));

  on_ = new QCheckBox(QStringLiteral("&Receive during each pass"), this);
  on_->setObjectName(QStringLiteral("PassReceptionOn"));
  on_->setChecked(proposed.on);
  // The widgets are made now, with this dialog as their parent. The "Pass" prefix names them
  // PassModemHost, PassModemPort and PassKissPort.
  modem_.emplace(proposed.modem, this, QStringLiteral("Pass"));
  folder_ = new QLineEdit(proposed.folder, this);
  folder_->setObjectName(QStringLiteral("PassRecordFolder"));
  folder_->setMinimumWidth(folder_->fontMetrics().averageCharWidth() * kFolderFieldCharacters);
  minElevation_ = new QDoubleSpinBox(this);
  minElevation_->setObjectName(QStringLiteral("PassMinElevation"));
  // Limited to 0 to 90 degrees with one decimal. A proposed value outside this range is clamped by
  // the spin box.
  minElevation_->setRange(0, 90);
  minElevation_->setDecimals(1);
  minElevation_->setSuffix(QStringLiteral("°"));
  minElevation_->setValue(proposed.minElevationDeg);

  auto* form = new QFormLayout;
  form->addRow(on_);
  modem_->AddTo(form);
  form->addRow(QStringLiteral("Record &folder:"), folder_);
  form->addRow(QStringLiteral("&Minimum elevation:"), minElevation_);
  // The returned button box is kept so CheckFilled can enable or disable its OK button.
  buttons_ = LayOutDialog(this, form, QStringLiteral("From a minute before each rise to a minute after the set, into "
                                         "FOLDER/YYYY-MM-DD-HHMM.kss (the rise, UTC). The passes come from the "
                                         "archive's element sets and the station's position (Share Frames…)."));
  // Any edit to the host, port or folder, or a toggle of the switch, checks again. The call at the
  // end sets the state for the proposed values.
  for (QLineEdit* field : {modem_->Host(), modem_->Port(), folder_}) connect(field, &QLineEdit::textChanged, this, &PassReceptionDialog::CheckFilled);
  connect(on_, &QCheckBox::toggled, this, &PassReceptionDialog::CheckFilled);
  CheckFilled();
}

PassReceptionChoice PassReceptionDialog::Choice() const {
  PassReceptionChoice choice;
  choice.on = on_->isChecked();
  choice.modem = modem_->Chosen();
  // The folder is only trimmed here. Remembered supplies its default only on load.
  choice.folder = folder_->text().trimmed();
  choice.minElevationDeg = minElevation_->value();
  return choice;
}

void PassReceptionDialog::CheckFilled() {
  // Switched off, whatever is typed may stay as it is.
  const bool filled = !on_->isChecked() || (modem_->Filled() && !folder_->text().trimmed().isEmpty());
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(filled);
}

}  // namespace kvt::ui
