#include "ui/message_boxes.h"

#include <QFile>
#include <QMessageBox>

#include "base/program.h"

namespace kvt::ui {
namespace {

QString BoxTitle() {
  return QString::fromUtf8(kvt::kProgramTitle.data(), static_cast<qsizetype>(kvt::kProgramTitle.size()));
}

}  // namespace

QString IoFailureText(const kvt::IoFailure& failure) {
  // The failure does not say whether it came from opening, reading or
  // writing; the system's text does. One arg() call, so that a "%1" in a
  // path stays as it is.
  return QStringLiteral("Cannot read or write \"%1\": error %2, %3")
      .arg(QFile::decodeName(QByteArray::fromStdString(failure.path)), QString::number(failure.errorNumber),
           QString::fromLocal8Bit(failure.systemText));
}

void MessageBoxes::ShowIoFailure(QWidget* parent, const kvt::IoFailure& failure) {
  QMessageBox::warning(parent, BoxTitle(), IoFailureText(failure));
}

void MessageBoxes::ShowNotice(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, BoxTitle(), text);
}

void MessageBoxes::ShowNoticeAside(QWidget* parent, const QString& text) {
  // A notice still open takes the next one: they do not pile up.
  const QString name = QStringLiteral("NoticeAside");
  if (parent) {
    for (QMessageBox* open : parent->findChildren<QMessageBox*>(name, Qt::FindDirectChildrenOnly)) {
      if (open->isVisible()) {
        open->setText(open->text() + u'\n' + text);
        return;
      }
    }
  }
  auto* box = new QMessageBox(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok, parent);
  box->setObjectName(name);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace kvt::ui
