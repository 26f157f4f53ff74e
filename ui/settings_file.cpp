#include "ui/settings_file.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "reports/output_file.h"
#include "reports/report_text.h"

namespace kvt::ui {

QString CurrentDirectory() {
  // getcwd needs room for the whole path; grow the buffer until it fits.
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return QStringLiteral("Error");
    buffer.resize(buffer.size() * 2);
  }
  return QFile::decodeName(buffer.data());
}

QString SettingsPathIn(const QString& directory) { return directory + QStringLiteral("/varkvt.ini"); }

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

const QString& SettingsFile::Path() const { return path_; }

std::optional<QString> SettingsFile::ReadFirstLine() const {
  std::ifstream in(QFile::encodeName(path_).toStdString(), std::ios::binary);
  if (!in) return std::nullopt;

  // A line ends at CR, LF or CR LF; the end of the file ends a last line without one.
  std::string line;
  bool readAnything = false;
  char c;
  while (in.get(c)) {
    readAnything = true;
    if (c == '\r' || c == '\n') break;
    line += c;
  }
  if (in.bad() || !readAnything) return std::nullopt;
  return QString::fromUtf8(line);
}

std::optional<kvt::IoFailure> SettingsFile::Write(const QString& text) const {
  const std::string path = QFile::encodeName(path_).toStdString();
  kvt::OutputFile file;
  if (auto failure = file.Create(path)) return failure;
  if (auto failure = file.Append(text.toUtf8().toStdString() + std::string(kvt::kLineEnd))) return failure;
  return file.Close();
}

}  // namespace kvt::ui
