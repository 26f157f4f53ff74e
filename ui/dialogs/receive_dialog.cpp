#include "ui/dialogs/receive_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "live/host_port.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/file_names.h"

namespace kvt::ui {
namespace {

// Room for a path in the log field, in average characters.

}  // namespace

QString NewLogPath(const QString& folder, const QDateTime& now) {
  const QString stem = now.toUTC().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
  const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
  QString path = dir.absoluteFilePath(stem + QStringLiteral(".kss"));
  for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
    path = dir.absoluteFilePath(QStringLiteral("%1-%2.kss").arg(stem).arg(n));
  }
  return path;
}

ReceiveDialog::ReceiveDialog(const ReceptionChoice& proposed, FileDialog& files, QWidget* parent)
    : QDialog(parent), files_(files) {
  setObjectName(QStringLiteral("ReceiveDialog"));
  setWindowTitle(QStringLiteral("Receive from Modem"));

  host_ = new QLineEdit(proposed.modem.host, this);
  host_->setObjectName(QStringLiteral("ModemHost"));
  port_ = new QLineEdit(proposed.modem.port, this);
  port_->setObjectName(QStringLiteral("ModemPort"));
  port_->setValidator(new QIntValidator(1, kHighestTcpPort, port_));
  port_->setMaxLength(5);
  kissPort_ = new QComboBox(this);
  kissPort_->setObjectName(QStringLiteral("KissPort"));
  kissPort_->addItem(QStringLiteral("All"), -1);
  for (int port = 0; port <= kHighestKissPort; ++port) kissPort_->addItem(QString::number(port), port);
  kissPort_->setCurrentIndex(kissPort_->findData(proposed.modem.kissPort.value_or(-1)));

  log_ = new QLineEdit(PathText(proposed.logPath), this);
  log_->setObjectName(QStringLiteral("RecordInto"));
  log_->setMinimumWidth(log_->fontMetrics().averageCharWidth() * kLogFieldCharacters);
  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("RecordIntoBrowse"));
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Modem &host:"), host_);
  form->addRow(QStringLiteral("&TCP port:"), port_);
  form->addRow(QStringLiteral("&KISS port:"), kissPort_);
  auto* logLabel = new QLabel(QStringLiteral("&Record into:"), this);
  logLabel->setBuddy(log_);
  form->addRow(logLabel, logRow);
  buttons_ = LayOutDialog(this, form, QStringLiteral("A log that exists is appended to; its reports are written anew from the whole log."), QStringLiteral("Receive"));
  connect(browse, &QPushButton::clicked, this, &ReceiveDialog::OnBrowse);
  for (QLineEdit* field : {host_, port_, log_}) connect(field, &QLineEdit::textChanged, this, &ReceiveDialog::CheckFilled);
  CheckFilled();
}

ReceptionChoice ReceiveDialog::Choice() const {
  ReceptionChoice choice;
  // The host as the name service takes it: an IPv6 address without its brackets.
  const kvt::ModemAddressParse host = kvt::ParseModemHost(host_->text().trimmed().toStdString());
  choice.modem.host = host.Ok() ? QString::fromStdString(host.host) : host_->text().trimmed();
  choice.modem.port = port_->text().trimmed();
  const int kissPort = kissPort_->currentData().toInt();
  if (kissPort >= 0) choice.modem.kissPort = kissPort;
  choice.logPath = LocalPath(QFileInfo(log_->text().trimmed()).absoluteFilePath());
  return choice;
}

void ReceiveDialog::OnBrowse() {
  const QString chosen = files_.ChooseLogToWrite(this, QStringLiteral("Record Into"), log_->text().trimmed());
  if (!chosen.isEmpty()) log_->setText(chosen);
}

void ReceiveDialog::CheckFilled() {
  const bool filled = kvt::ParseModemHost(host_->text().trimmed().toStdString()).Ok() && port_->hasAcceptableInput() &&
                      !log_->text().trimmed().isEmpty();
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(filled);
}

}  // namespace kvt::ui
