/*
 * Proposes a new log name and runs the "Receive from Modem" dialog. The dialog shows the modem
 * fields and a log path with Browse. OK is enabled only while the modem fields are filled and the
 * log path is not empty. Choice returns the modem and the log's absolute path in the file system's
 * bytes.
 */
#include "ui/dialogs/receive_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/modem_fields.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/file_names.h"

namespace kvt::ui {
namespace {

// Room for a path in the log field, in average characters.

}  // namespace

QString NewLogPath(const QString& folder, const QDateTime& now) {
  // The time is converted to UTC first, so the name does not depend on the local time zone.
  const QString stem = now.toUTC().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
  // An empty folder means the current working directory.
  const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
  QString path = dir.absoluteFilePath(stem + QStringLiteral(".kss"));
  // Names are tried as STEM.kss, STEM-2.kss, STEM-3.kss and so on. A symbolic link counts as taken
  // even if it is dangling, which exists() alone would miss because it follows the link.
  for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
    path = dir.absoluteFilePath(QStringLiteral("%1-%2.kss").arg(stem).arg(n));
  }
  return path;
}

ReceiveDialog::ReceiveDialog(const ReceptionChoice& proposed, FileDialog& files, QWidget* parent)
    : QDialog(parent), files_(files) {
  setObjectName(QStringLiteral("ReceiveDialog"));
  setWindowTitle(QStringLiteral("Receive from Modem"));

  // An empty prefix names the fields ModemHost, ModemPort and KissPort.
  modem_.emplace(proposed.modem, this, QString());

  log_ = new QLineEdit(PathText(proposed.logPath), this);
  log_->setObjectName(QStringLiteral("RecordInto"));
  log_->setMinimumWidth(log_->fontMetrics().averageCharWidth() * kLogFieldCharacters);
  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("RecordIntoBrowse"));
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* form = new QFormLayout;
  modem_->AddTo(form);
  auto* logLabel = new QLabel(QStringLiteral("&Record into:"), this);
  logLabel->setBuddy(log_);
  form->addRow(logLabel, logRow);
  buttons_ = LayOutDialog(this, form, QStringLiteral("A log that exists is appended to; its reports are written anew from the whole log."), QStringLiteral("Receive"));
  connect(browse, &QPushButton::clicked, this, &ReceiveDialog::OnBrowse);
  // Edits to the host, port or log path check again; the call after sets the state for the
  // proposal.
  for (QLineEdit* field : {modem_->Host(), modem_->Port(), log_}) connect(field, &QLineEdit::textChanged, this, &ReceiveDialog::CheckFilled);
  CheckFilled();
}

ReceptionChoice ReceiveDialog::Choice() const {
  ReceptionChoice choice;
  choice.modem = modem_->Chosen();
  // A relative path is resolved against the current directory, then converted by LocalPath.
  choice.logPath = LocalPath(QFileInfo(log_->text().trimmed()).absoluteFilePath());
  return choice;
}

void ReceiveDialog::OnBrowse() {
  const QString chosen = files_.ChooseLogToWrite(this, QStringLiteral("Record Into"), log_->text().trimmed());
  // An empty answer, from a cancelled file dialog, leaves the typed path unchanged.
  if (!chosen.isEmpty()) log_->setText(chosen);
}

void ReceiveDialog::CheckFilled() {
  const bool filled = modem_->Filled() && !log_->text().trimmed().isEmpty();
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(filled);
}

}  // namespace kvt::ui
