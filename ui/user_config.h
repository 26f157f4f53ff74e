#pragma once
// What the window remembers for its user from run to run, in the user's
// configuration folder (QStandardPaths::AppConfigLocation, for example
// ~/.config/zevorin-kvt): the logs opened last, the folder the Open dialog
// was last in, the modem received from last, and the settings for sharing
// frames with a telemetry database, whether logs and receptions go into the
// mission archive, and where that is. Read and written at each use, so that
// two windows share it.

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "share/share_settings.h"

namespace kvt::ui {

inline constexpr int kRecentLogCount = 8;
// KISS ports are 0..15 (the high nibble of a frame's command byte).
inline constexpr int kHighestKissPort = 15;

// The modem's KISS TCP port, and the KISS port (radio channel) taken from it.
struct ModemAddress {
  QString host = QStringLiteral("localhost");
  QString port = QStringLiteral("8001");  // Dire Wolf's
  std::optional<int> kissPort;            // none: every KISS port
  friend bool operator==(const ModemAddress&, const ModemAddress&) = default;
};

// The sound card Dire Wolf receives from (an ALSA capture device) and the
// baud rate, for a sound card and a recording alike.
struct SoundCardChoice {
  QString device = QStringLiteral("default");
  int baud = 1200;
  friend bool operator==(const SoundCardChoice&, const SoundCardChoice&) = default;
};

// The user's configuration folder of this program.
QString UserConfigFolder();

// window.conf is read only up to this size: it holds a few lines, and a
// larger file is none of ours (or damaged).
inline constexpr qint64 kLargestUserConfig = 1024 * 1024;

// Sets a window.conf larger than kLargestUserConfig aside, renamed to
// window.conf.too-large (or .too-large.2, ...: an earlier one is never
// replaced), so that the window starts with the defaults. The message for
// the user when it did; nothing when the file is fine or missing.
std::optional<QString> SetAsideTooLargeUserConfig();

class UserConfig {
 public:
  // Whole paths as the file system's bytes, newest first, at most kRecentLogCount.
  std::vector<std::string> RecentLogs() const;
  // Puts `path` first (once), made whole against the current folder.
  void AddRecentLog(const std::string& path);
  void RemoveRecentLog(const std::string& path);

  // "" when no file has been chosen yet.
  QString LastOpenFolder() const;
  void SetLastOpenFolder(const QString& folder);

  // The defaults until the user has chosen a modem.
  ModemAddress Modem() const;
  void SetModem(const ModemAddress& modem);

  // The defaults until the user has received from a sound card or decoded a recording.
  SoundCardChoice SoundCard() const;
  void SetSoundCard(const SoundCardChoice& choice);

  // Off, with the default URL, until the user has filled them in.
  kvt::ShareSettings Sharing() const;
  void SetSharing(const kvt::ShareSettings& sharing);

  // The call sign the user gave as this station's (asked the first time a
  // log or reception went into the archive, or typed for sharing); "" until then.
  QString StationCallsign() const;
  void SetStationCallsign(const QString& callsign);

  // Settings → Keep in Archive: on until the user switches it off.
  bool KeepInArchive() const;
  void SetKeepInArchive(bool on);
  // The mission archive's path as the file system's bytes; kvt::DefaultArchivePath() until one is set.
  std::string ArchivePath() const;
  void SetArchivePath(const std::string& path);

  // Settings → Receive During Passes: the lowest culmination worth receiving (10° until set).
  double PassMinElevation() const;
  void SetPassMinElevation(double degrees);
  // Where each pass's log goes ("" until chosen), and whether the window receives during passes (off until switched on).
  QString PassRecordFolder() const;
  void SetPassRecordFolder(const QString& folder);
  bool ReceiveDuringPasses() const;
  void SetReceiveDuringPasses(bool on);

 private:
  void StoreRecentLogs(const std::vector<std::string>& paths);
};

}  // namespace kvt::ui
