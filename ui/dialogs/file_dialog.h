#pragma once
// The window's file dialogs, behind a seam so tests can answer them.

#include <QString>
#include <QStringList>

class QWidget;

namespace kvt::ui {

// How many characters wide a dialog's field for a log's path opens.
inline constexpr int kLogFieldCharacters = 48;

class FileDialog {
 public:
  virtual ~FileDialog() = default;

  // A modal Open dialog in `folder` ("": the current one) over `filter`
  // ("Caption|pattern|Caption|pattern|..."), the first filter chosen. The
  // chosen file's full path, or "" on Cancel.
  virtual QString ChooseLog(QWidget* parent, const QString& folder, const QString& filter);

  // A modal Save dialog titled `title` ("Export Chart") that proposes
  // `suggestion` (a full path); the suffix of the chosen filter is added to
  // a name without one. The full path, or "" on Cancel.
  virtual QString ChooseExportPath(QWidget* parent, const QString& title, const QString& suggestion,
                                   const QString& filter);

  // A modal Open dialog titled "Import Frames" for a database's frame
  // export, as ChooseLog is for a log.
  virtual QString ChooseFrameExport(QWidget* parent, const QString& folder, const QString& filter);

  // A modal Open dialog titled "Decode Recording" for a recording, as ChooseLog is for a log.
  virtual QString ChooseRecording(QWidget* parent, const QString& folder, const QString& filter);

  // A modal Save dialog titled `title` for a log to write, proposing
  // `suggestion` (a full path). It does not ask about a file that exists:
  // the caller knows what it does with one (a reception appends to it, an
  // import never replaces it). ".kss" is added to a name without a suffix.
  // The full path, or "" on Cancel.
  virtual QString ChooseLogToWrite(QWidget* parent, const QString& title, const QString& suggestion);
};

// Qt name filters ("Log Files (*.kss)", ...) from the "|" form.
QStringList NameFilters(const QString& filter);

}  // namespace kvt::ui
