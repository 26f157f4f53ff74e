#pragma once
// The window's file dialogs, behind a seam so tests can answer them.

#include <QString>
#include <QStringList>

class QWidget;

namespace kvt::ui {

class FileDialog {
 public:
  virtual ~FileDialog() = default;

  // A modal Open dialog in `folder` ("": the current one) over `filter`
  // ("Caption|pattern|Caption|pattern|..."), the first filter chosen. The
  // chosen file's full path, or "" on Cancel.
  virtual QString ChooseLog(QWidget* parent, const QString& folder, const QString& filter);

  // A modal Save dialog that proposes `suggestion` (a full path); the
  // suffix of the chosen filter is added to a name without one. The full
  // path, or "" on Cancel.
  virtual QString ChooseExportPath(QWidget* parent, const QString& suggestion, const QString& filter);
};

// Qt name filters ("Log Files (*.kss)", ...) from the "|" form.
QStringList NameFilters(const QString& filter);

}  // namespace kvt::ui
