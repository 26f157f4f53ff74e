#pragma once
// The Open dialog of the main window, behind a seam so tests can answer it.

#include <QString>
#include <QStringList>

class QWidget;

namespace kvt::ui {

class FileDialog {
 public:
  virtual ~FileDialog() = default;

  QString FileName;     // "" before showing; the chosen full path after OK; "" after Cancel
  QString Filter;       // "Caption|pattern|Caption|pattern|..." form
  int FilterIndex = 1;  // 1-based chosen filter

  // Modal; Cancel is no error.
  virtual void ShowOpen(QWidget* parent);

 private:
  // The next dialog starts where the last file was chosen.
  QString lastFolder_;
};

// Qt name filters ("Log Files (*.kss)", ...) from the "|" form.
QStringList NameFilters(const QString& filter);

}  // namespace kvt::ui
