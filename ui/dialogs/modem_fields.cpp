/*
 * Makes a modem's host, TCP port and KISS port fields as children of the dialog, adds them to a
 * form, and reads them back. Chosen and Filled both run the host through ParseModemHost, so the
 * host a dialog accepts is the host it gets back.
 */
#include "ui/dialogs/modem_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

#include "live/host_port.h"

namespace kvt::ui {

ModemFields::ModemFields(const ModemAddress& proposed, QWidget* dialog, const QString& namePrefix)
    : host_(new QLineEdit(proposed.host, dialog)),
      port_(new QLineEdit(proposed.port, dialog)),
      kissPort_(new QComboBox(dialog)) {
  host_->setObjectName(namePrefix + QStringLiteral("ModemHost"));
  port_->setObjectName(namePrefix + QStringLiteral("ModemPort"));
  // Only 1 to kHighestTcpPort is acceptable input, and hasAcceptableInput in Filled relies on
  // this.
  port_->setValidator(new QIntValidator(1, kHighestTcpPort, port_));
  port_->setMaxLength(5);
  kissPort_->setObjectName(namePrefix + QStringLiteral("KissPort"));
  // "All" carries -1, so a proposal with no KISS port selects it here, and Chosen turns -1 back
  // into none.
  kissPort_->addItem(QStringLiteral("All"), -1);
  for (int port = 0; port <= kHighestKissPort; ++port) kissPort_->addItem(QString::number(port), port);
  kissPort_->setCurrentIndex(kissPort_->findData(proposed.kissPort.value_or(-1)));
}

void ModemFields::AddTo(QFormLayout* form) const {
  form->addRow(QStringLiteral("Modem &host:"), host_);
  form->addRow(QStringLiteral("&TCP port:"), port_);
  form->addRow(QStringLiteral("&KISS port:"), kissPort_);
}

ModemAddress ModemFields::Chosen() const {
  ModemAddress modem;
  const kvt::ModemAddressParse host = kvt::ParseModemHost(host_->text().trimmed().toStdString());
  // A host that parses is taken in ParseModemHost's form; otherwise the trimmed text is kept as
  // typed.
  modem.host = host.Ok() ? QString::fromStdString(host.host) : host_->text().trimmed();
  modem.port = port_->text().trimmed();
  const int kissPort = kissPort_->currentData().toInt();
  if (kissPort >= 0) modem.kissPort = kissPort;
  return modem;
}

bool ModemFields::Filled() const {
  return kvt::ParseModemHost(host_->text().trimmed().toStdString()).Ok() && port_->hasAcceptableInput();
}

}  // namespace kvt::ui
