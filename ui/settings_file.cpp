/*
 * Finds the start-up directory and reads and writes the one-line settings file through base
 * helpers, converting paths with QFile's local file-name encoding.
 */
#include "ui/settings_file.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/line_end.h"
#include "base/output_file.h"
#include "base/settings_comment.h"

namespace kvt::ui {

QString CurrentDirectory() {
  // getcwd needs room for the whole path; grow the buffer until it fits.
  std::vector<char> buffer(256);
  // getcwd fails with ERANGE while the path is longer than the buffer. The buffer doubles, from
  // 256 to 512 and on, until it fits; any other error gives "Error".
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return QStringLiteral("Error");
    buffer.resize(buffer.size() * 2);
  }
  return QFile::decodeName(buffer.data());
}

// Joined as given, so a directory of "Error" gives "Error/varkvt.ini".
QString SettingsPathIn(const QString& directory) { return directory + QStringLiteral("/varkvt.ini"); }

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

const QString& SettingsFile::Path() const { return path_; }

std::optional<QString> SettingsFile::ReadFirstLine() const {
  const std::optional<std::string> line = kvt::ReadSettingsComment(QFile::encodeName(path_).toStdString());
  if (!line) return std::nullopt;
  return QString::fromStdString(*line);
}

std::optional<kvt::IoFailure> SettingsFile::Write(const QString& text) const {
  const std::string path = QFile::encodeName(path_).toStdString();
  kvt::OutputFile file;
  // A failure to create is returned before anything is written.
  if (auto failure = file.Create(path)) return failure;
  // The text goes out as UTF-8 with the shared line end added.
  file.Append(text.toUtf8().toStdString() + std::string(kvt::kLineEnd));
  // Close's result is Write's result.
  return file.Close();
}

}  // namespace kvt::ui
