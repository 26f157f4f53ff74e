#include "ui/user_config.h"

#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace kvt::ui {
namespace {

const QString kRecentLogsKey = QStringLiteral("RecentLogs");
const QString kLastOpenFolderKey = QStringLiteral("LastOpenFolder");

QSettings Settings() {
  return QSettings(UserConfigFolder() + QStringLiteral("/window.conf"), QSettings::IniFormat);
}

}  // namespace

QString UserConfigFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }

std::vector<std::string> UserConfig::RecentLogs() const {
  std::vector<std::string> paths;
  // Kept as bytes: a name that is no UTF-8 survives.
  for (const QVariant& entry : Settings().value(kRecentLogsKey).toList()) {
    const std::string path = entry.toByteArray().toStdString();
    if (!path.empty() && static_cast<int>(paths.size()) < kRecentLogCount) paths.push_back(path);
  }
  return paths;
}

void UserConfig::AddRecentLog(const std::string& path) {
  std::vector<std::string> paths = RecentLogs();
  std::erase(paths, path);
  paths.insert(paths.begin(), path);
  if (static_cast<int>(paths.size()) > kRecentLogCount) paths.resize(kRecentLogCount);
  StoreRecentLogs(paths);
}

void UserConfig::RemoveRecentLog(const std::string& path) {
  std::vector<std::string> paths = RecentLogs();
  std::erase(paths, path);
  StoreRecentLogs(paths);
}

void UserConfig::StoreRecentLogs(const std::vector<std::string>& paths) {
  QVariantList entries;
  for (const std::string& path : paths) entries.push_back(QByteArray::fromStdString(path));
  Settings().setValue(kRecentLogsKey, entries);
}

QString UserConfig::LastOpenFolder() const { return Settings().value(kLastOpenFolderKey).toString(); }

void UserConfig::SetLastOpenFolder(const QString& folder) { Settings().setValue(kLastOpenFolderKey, folder); }

}  // namespace kvt::ui
