#pragma once
// The program's dialogs are laid out alike: their form, a wrapped note below
// it, then the OK and Cancel buttons, the dialog's size fixed to its content.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QFormLayout;

namespace kvt::ui {

// Lays `dialog` out so; OK reads `okText` unless that is empty. The buttons
// accept and reject the dialog.
QDialogButtonBox* LayOutDialog(QDialog* dialog, QFormLayout* form, const QString& note, const QString& okText = {});

}  // namespace kvt::ui
