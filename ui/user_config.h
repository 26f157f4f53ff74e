#pragma once
// What the window remembers for its user from run to run, in the user's
// configuration folder (QStandardPaths::AppConfigLocation, for example
// ~/.config/zevorin-kvt): the logs opened last and the folder the Open
// dialog was last in. Read and written at each use, so that two windows
// share it.

#include <QString>

#include <string>
#include <vector>

namespace kvt::ui {

inline constexpr int kRecentLogCount = 8;

// The user's configuration folder of this program.
QString UserConfigFolder();

class UserConfig {
 public:
  // Paths as the file system's bytes, newest first, at most kRecentLogCount.
  std::vector<std::string> RecentLogs() const;
  // Puts `path` first (once).
  void AddRecentLog(const std::string& path);
  void RemoveRecentLog(const std::string& path);

  // "" when no file has been chosen yet.
  QString LastOpenFolder() const;
  void SetLastOpenFolder(const QString& folder);

 private:
  void StoreRecentLogs(const std::vector<std::string>& paths);
};

}  // namespace kvt::ui
