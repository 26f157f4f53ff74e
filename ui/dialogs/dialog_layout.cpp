/*
 * Builds the layout shared by the program's dialogs: the form on top, a word-wrapped note, then OK
 * and Cancel, all in a vertical layout owned by the dialog.
 */
#include "ui/dialogs/dialog_layout.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvt::ui {

QDialogButtonBox* LayOutDialog(QDialog* dialog, QFormLayout* form, const QString& note, const QString& okText) {
  auto* noteLabel = new QLabel(note, dialog);
  noteLabel->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // An empty okText keeps the button's standard text.
  if (!okText.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okText);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(form);
  layout->addWidget(noteLabel);
  layout->addWidget(buttons);
  // SetFixedSize keeps the dialog at its content's size, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // The box is returned so the caller can adjust its buttons further.
  return buttons;
}

}  // namespace kvt::ui
