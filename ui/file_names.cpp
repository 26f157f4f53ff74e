#include "ui/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace kvt::ui {
namespace {

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry of `folder` whose name shows as `name`; "" when there is none.
std::string EntryShownAs(const std::string& folder, const QString& name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!listing) return {};
  while (const dirent* entry = ::readdir(listing.get())) {
    if (QFile::decodeName(entry->d_name) == name) return entry->d_name;
  }
  return {};
}

}  // namespace

std::string LocalPath(const QString& path) {
  const std::string encoded = QFile::encodeName(path).toStdString();
  if (!path.contains(QChar::ReplacementCharacter) || Exists(encoded)) return encoded;

  // Component by component: where a name's bytes were lost, the folder's
  // listing still has them.
  const bool absolute = path.startsWith(u'/');
  std::string resolved = absolute ? "" : ".";
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    std::string name = QFile::encodeName(part).toStdString();
    if (part.contains(QChar::ReplacementCharacter) && !Exists(resolved + "/" + name)) {
      name = EntryShownAs(resolved.empty() ? "/" : resolved, part);
      if (name.empty()) return encoded;  // not there: the load tells the user
    }
    resolved += "/" + name;
  }
  return absolute ? resolved : resolved.substr(2);
}

std::string LocalPath(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString FileName(const std::string& path) { return QFileInfo(PathText(path)).fileName(); }

}  // namespace kvt::ui
