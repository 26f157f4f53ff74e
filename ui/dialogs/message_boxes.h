#pragma once
// The program's message boxes and questions, behind a seam so tests can answer them.

#include <QString>

#include <optional>

#include "base/io_failure.h"

class QWidget;

namespace kvt::ui {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A file that could not be opened, read or written: what was done to it, its path, the system's error
  // number and text, and what follows for the user (may be empty).
  virtual void ShowIoFailure(QWidget* parent, const kvt::IoFailure& failure, const QString& consequence = {});

  // A notice in the program's own words (for example: no reports were written because the report path is the log).
  virtual void ShowNotice(QWidget* parent, const QString& text);

  // A notice that does not wait for the user: the program goes on (a
  // reception keeps receiving) while it shows, in a window of its own. One
  // that is still open takes the next notice as a line of its own.
  virtual void ShowNoticeAside(QWidget* parent, const QString& text);

  // This station's call sign (StationDialog), proposing `proposed`; none when
  // the user declines. "" where nobody can be asked: the records then go in
  // without a station.
  virtual std::optional<QString> AskOwnCallsign(QWidget* parent, const QString& proposed);

  // Whose log `fileName` is: the call sign of the station that recorded it,
  // "" when it is not known; none on Cancel.
  virtual std::optional<QString> AskLogStation(QWidget* parent, const QString& fileName);
};

// The text ShowIoFailure shows (testable without a box):
//   Cannot create "/x/pass.tlm": error 13, Permission denied
// without the error number where the system gave none, and the consequence on a line of its own.
QString IoFailureText(const kvt::IoFailure& failure, const QString& consequence = {});

}  // namespace kvt::ui
