/*
 * Reads the limits once at construction, from the given path or the default one when it is empty,
 * and lets the action open the dialog that edits them.
 */
#include "ui/window/limits_command.h"

#include <QAction>

#include "limits/limits_file.h"
#include "ui/dialogs/limits_dialog.h"

namespace kvt::ui {

LimitsCommand::LimitsCommand(QAction* action, QWidget* window, QString path)
    : QObject(window), window_(window), path_(path.isEmpty() ? QString::fromStdString(DefaultLimitsPath()) : std::move(path)) {
  if (!path_.isEmpty()) limits_ = ReadLimitsFile(path_, &readProblem_);
  connect(action, &QAction::triggered, this, &LimitsCommand::Edit);
}

void LimitsCommand::Edit() {
  LimitsDialog dialog(limits_, window_, path_);
  // A cancelled dialog leaves the limits as they were and emits nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  limits_ = dialog.ChosenLimits();
  emit LimitsChanged(limits_);
}

}  // namespace kvt::ui
