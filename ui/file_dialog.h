#pragma once
// The Open dialog of the main window, behind a seam so tests can answer it.

#include <QString>
#include <QStringList>

class QWidget;

namespace kvt::ui {

class FileDialog {
 public:
  virtual ~FileDialog() = default;

  // A modal Open dialog over `filter` ("Caption|pattern|Caption|pattern|..."),
  // the first filter chosen. The chosen file's full path, or "" on Cancel.
  virtual QString ChooseLog(QWidget* parent, const QString& filter);

 private:
  // The next dialog starts where the last file was chosen.
  QString lastFolder_;
};

// Qt name filters ("Log Files (*.kss)", ...) from the "|" form.
QStringList NameFilters(const QString& filter);

}  // namespace kvt::ui
