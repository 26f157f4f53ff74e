#include "ui/dialogs/pass_reception_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "live/host_port.h"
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
  if (choice.folder.isEmpty()) choice.folder = QDir::home().filePath(QStringLiteral("passes"));
  choice.minElevationDeg = config.PassMinElevation();
  return choice;
}

void PassReceptionChoice::Remember() const {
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
  host_ = new QLineEdit(proposed.modem.host, this);
  host_->setObjectName(QStringLiteral("PassModemHost"));
  port_ = new QLineEdit(proposed.modem.port, this);
  port_->setObjectName(QStringLiteral("PassModemPort"));
  port_->setValidator(new QIntValidator(1, kHighestTcpPort, port_));
  port_->setMaxLength(5);
  kissPort_ = new QComboBox(this);
  kissPort_->setObjectName(QStringLiteral("PassKissPort"));
  kissPort_->addItem(QStringLiteral("All"), -1);
  for (int port = 0; port <= kHighestKissPort; ++port) kissPort_->addItem(QString::number(port), port);
  kissPort_->setCurrentIndex(kissPort_->findData(proposed.modem.kissPort.value_or(-1)));
  folder_ = new QLineEdit(proposed.folder, this);
  folder_->setObjectName(QStringLiteral("PassRecordFolder"));
  folder_->setMinimumWidth(folder_->fontMetrics().averageCharWidth() * kFolderFieldCharacters);
  minElevation_ = new QDoubleSpinBox(this);
  minElevation_->setObjectName(QStringLiteral("PassMinElevation"));
  minElevation_->setRange(0, 90);
  minElevation_->setDecimals(1);
  minElevation_->setSuffix(QStringLiteral("°"));
  minElevation_->setValue(proposed.minElevationDeg);

  auto* form = new QFormLayout;
  form->addRow(on_);
  form->addRow(QStringLiteral("Modem &host:"), host_);
  form->addRow(QStringLiteral("&TCP port:"), port_);
  form->addRow(QStringLiteral("&KISS port:"), kissPort_);
  form->addRow(QStringLiteral("Record &folder:"), folder_);
  form->addRow(QStringLiteral("&Minimum elevation:"), minElevation_);
  buttons_ = LayOutDialog(this, form, QStringLiteral("From a minute before each rise to a minute after the set, into "
                                         "FOLDER/YYYY-MM-DD-HHMM.kss (the rise, UTC). The passes come from the "
                                         "archive's element sets and the station's position (Share Frames…)."));
  for (QLineEdit* field : {host_, port_, folder_}) connect(field, &QLineEdit::textChanged, this, &PassReceptionDialog::CheckFilled);
  connect(on_, &QCheckBox::toggled, this, &PassReceptionDialog::CheckFilled);
  CheckFilled();
}

PassReceptionChoice PassReceptionDialog::Choice() const {
  PassReceptionChoice choice;
  choice.on = on_->isChecked();
  const kvt::ModemAddressParse host = kvt::ParseModemHost(host_->text().trimmed().toStdString());
  choice.modem.host = host.Ok() ? QString::fromStdString(host.host) : host_->text().trimmed();
  choice.modem.port = port_->text().trimmed();
  const int kissPort = kissPort_->currentData().toInt();
  if (kissPort >= 0) choice.modem.kissPort = kissPort;
  choice.folder = folder_->text().trimmed();
  choice.minElevationDeg = minElevation_->value();
  return choice;
}

void PassReceptionDialog::CheckFilled() {
  // Switched off, whatever is typed may stay as it is.
  const bool filled = !on_->isChecked() || (kvt::ParseModemHost(host_->text().trimmed().toStdString()).Ok() &&
                                            port_->hasAcceptableInput() && !folder_->text().trimmed().isEmpty());
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(filled);
}

}  // namespace kvt::ui
