/*
 * Shows the program's message boxes and asks its two call-sign questions. Failures and notices go
 * to QMessageBox with the program's title as the window title, and the questions go to a modal
 * StationDialog. IoFailureText builds the failure text on its own, and ShowIoFailure only puts it
 * in a box. ShowNoticeAside is the one box that does not block: it reuses a visible box of its own
 * among the parent's children, or else makes a new one that deletes itself when closed.
 */
#include "ui/dialogs/message_boxes.h"

#include <QFile>
#include <QMessageBox>

#include "base/program.h"
#include "ui/dialogs/station_dialog.h"

namespace kvt::ui {
namespace {

QString BoxTitle() {
  // The title is converted from UTF-8 using its data and its size, so no terminating null is
  // needed.
  return QString::fromUtf8(kvt::kProgramTitle.data(), static_cast<qsizetype>(kvt::kProgramTitle.size()));
}

}  // namespace

QString IoFailureText(const kvt::IoFailure& failure, const QString& consequence) {
  static constexpr struct {
    kvt::IoOperation operation;
    const char* verb;
  } kVerbs[] = {
      {kvt::IoOperation::Unknown, "use"},      {kvt::IoOperation::Open, "open"},
      {kvt::IoOperation::Read, "read"},        {kvt::IoOperation::Create, "create"},
      {kvt::IoOperation::Write, "write"},
  };
  // An operation missing from the table keeps "use". The loop reads the whole table, and since
  // each operation is listed once, at most one entry matches.
  const char* verb = "use";
  for (const auto& entry : kVerbs) {
    if (entry.operation == failure.operation) verb = entry.verb;
  }
  // Error 0 means nothing to the user: the text alone says what is wrong.
  const QString why = failure.errorNumber == 0
                          ? QString::fromLocal8Bit(failure.systemText)
                          : QStringLiteral("error %1, %2").arg(QString::number(failure.errorNumber),
                                                               QString::fromLocal8Bit(failure.systemText));
  // One arg() call, so that a "%1" in a path stays as it is.
  QString text = QStringLiteral("Cannot %1 \"%2\": %3")
                     .arg(QLatin1String(verb), QFile::decodeName(QByteArray::fromStdString(failure.path)), why);
  // The consequence is added only when given. For example, errorNumber 0 with an empty consequence
  // yields just 'Cannot read "PATH": TEXT'.
  if (!consequence.isEmpty()) text += u'\n' + consequence;
  return text;
}

void MessageBoxes::ShowIoFailure(QWidget* parent, const kvt::IoFailure& failure, const QString& consequence) {
  QMessageBox::warning(parent, BoxTitle(), IoFailureText(failure, consequence));
}

void MessageBoxes::ShowNotice(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, BoxTitle(), text);
}

void MessageBoxes::ShowNoticeAside(QWidget* parent, const QString& text) {
  // A notice still open takes the next one: they do not pile up.
  const QString name = QStringLiteral("NoticeAside");
  // Without a parent there is nothing to search, so each notice opens a box of its own.
  if (parent) {
    // Only direct children with this object name count. A hidden one, already closed, is passed
    // over.
    for (QMessageBox* open : parent->findChildren<QMessageBox*>(name, Qt::FindDirectChildrenOnly)) {
      if (open->isVisible()) {
        open->setText(open->text() + u'\n' + text);
        return;
      }
    }
  }
  // The parent owns the box, and WA_DeleteOnClose frees it once the user closes it. Being
  // non-modal and shown with show(), it lets the caller go on at once.
  auto* box = new QMessageBox(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok, parent);
  box->setObjectName(name);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

std::optional<QString> MessageBoxes::AskOwnCallsign(QWidget* parent, const QString& proposed) {
  StationDialog dialog(StationDialog::Question::OwnCallsign, proposed, parent);
  // Anything other than Accepted, such as Cancel or closing the window, gives no call sign.
  // AskLogStation below follows the same pattern.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Callsign();
}

std::optional<QString> MessageBoxes::AskLogStation(QWidget* parent, const QString& fileName) {
  StationDialog dialog(StationDialog::Question::LogStation, fileName, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Callsign();
}

}  // namespace kvt::ui
