#pragma once
// The one-line settings file that keeps the comment box's text between runs,
// and the start-up directory it lives in.

#include <QString>
#include <optional>

#include "base/io_failure.h"

namespace kvt::ui {

// The process's current directory as text, or "Error" when it cannot be had.
QString CurrentDirectory();

// Where the comment is kept: CurrentDirectory() + "/varkvt.ini", computed by the caller once at start-up.
QString SettingsPathIn(const QString& directory);

inline constexpr char kDefaultComment[] = "QX7ZZ";

class SettingsFile {
 public:
  explicit SettingsFile(QString path);

  const QString& Path() const;

  // The first line (without CR/LF), read as kvt::ReadSettingsComment reads it: within bounds, and bytes that
  // are not UTF-8 taken as Latin-1; std::nullopt when the file cannot be opened or holds no line (an empty file
  // holds no line; a file holding just CR LF holds one empty line).
  std::optional<QString> ReadFirstLine() const;

  // Creates or empties the file and writes one line: text + CR LF. The failure (kvt::IoFailure, with errno and
  // strerror text) when it cannot be written; never throws.
  std::optional<kvt::IoFailure> Write(const QString& text) const;

 private:
  QString path_;
};

}  // namespace kvt::ui
