/*
 * Keeps what the window remembers between runs in an INI file in the user's configuration folder.
 * Every read and write opens a fresh QSettings, which writes its changes when it is destroyed at
 * the end of the call, so two windows see each other's changes. Each access first sets aside a
 * file grown past kLargestUserConfig. If that fails, the run works on a ".this-run" file beside it
 * and never parses the large one. Paths are kept as byte arrays so names that are not UTF-8
 * survive. Getters fall back to defaults and reject numbers out of range.
 */
#include "ui/user_config.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/archive_store.h"
#include "audio/direwolf_setup.h"

namespace kvt::ui {
namespace {

// A key with a slash lands in an INI section: "Archive/Path" is Path under [Archive], which is
// what RawIniValue looks for; keys without one, like RecentLogs, go to [General].
const QString kRecentLogsKey = QStringLiteral("RecentLogs");
const QString kLastOpenFolderKey = QStringLiteral("LastOpenFolder");
const QString kModemHostKey = QStringLiteral("Modem/Host");
const QString kModemPortKey = QStringLiteral("Modem/Port");
const QString kKissPortKey = QStringLiteral("Modem/KissPort");  // -1: every KISS port
const QString kSoundDeviceKey = QStringLiteral("Sound/Device");
const QString kSoundBaudKey = QStringLiteral("Sound/Baud");
const QString kShareUrlKey = QStringLiteral("Sharing/Url");
const QString kShareNoradKey = QStringLiteral("Sharing/NoradId");
const QString kShareCallsignKey = QStringLiteral("Sharing/Callsign");
const QString kShareLatitudeKey = QStringLiteral("Sharing/Latitude");
const QString kShareLongitudeKey = QStringLiteral("Sharing/Longitude");
const QString kShareEnabledKey = QStringLiteral("Sharing/Enabled");
const QString kStationCallsignKey = QStringLiteral("Station/Callsign");
const QString kKeepInArchiveKey = QStringLiteral("Archive/Keep");
const QString kArchivePathKey = QStringLiteral("Archive/Path");
const QString kPassMinElevationKey = QStringLiteral("Passes/MinElevation");
// Used when Passes/MinElevation is missing, not a number, or outside 0..90 degrees.
constexpr double kDefaultPassMinElevation = 10;
const QString kPassRecordFolderKey = QStringLiteral("Passes/RecordFolder");
const QString kReceiveDuringPassesKey = QStringLiteral("Passes/Receive");

// A log opened by a relative name is remembered by its whole path: the
// menu may be used from another folder.
std::string WholePath(const std::string& path) {
  // absolute() may fail, for example when the current folder cannot be found; the name is then
  // kept as given rather than dropped. absolute() does not fold "..", so "../a.kss" and its folded
  // form count as two entries.
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  return error ? path : whole.string();
}

// For example <config folder>/window.conf, under the folder that UserConfigFolder reports.
QString UserConfigPath() { return UserConfigFolder() + QStringLiteral("/window.conf"); }

QSettings Settings() {
  // Another window may have let the file grow since the start. One that
  // cannot be set aside is not read: this run keeps its settings beside it.
  SetAsideTooLargeUserConfig();
  // After the set-aside the file is either gone or still too large because the rename failed; a
  // missing file has size 0 and is used as is.
  const QString path = UserConfigPath();
  const bool tooLarge = QFileInfo(path).size() > kLargestUserConfig;
  return QSettings(tooLarge ? path + QStringLiteral(".this-run") : path, QSettings::IniFormat);
}

// The bytes of `key`'s value in `section` as the file holds them: what a
// user wrote by hand is text to QSettings, which loses the bytes of a name
// that is no UTF-8. Surrounding blanks and double quotes are not the value's.
std::string RawIniValue(const QString& path, std::string_view section, std::string_view key) {
  QFile file(path);
  // size() works on the unopened file and is 0 when the file is missing; either refusal returns
  // "", which ArchivePath turns into the default path.
  if (file.size() > kLargestUserConfig || !file.open(QIODevice::ReadOnly)) return {};
  // For example `  "/mnt/a b"  ` becomes `/mnt/a b`; a lone `"` is kept, since stripping needs at
  // least two characters.
  const auto trimmed = [](QByteArray text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.mid(1, text.size() - 2);
    return text;
  };
  bool inSection = false;
  std::string value;
  // Lines are split on '\n' alone; trimming then drops the '\r' of a CRLF file.
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QByteArray text = line.trimmed();
    // Any line starting with '[' ends the current section; only the exact header "[Archive]" opens
    // the one searched.
    if (text.startsWith('[')) inSection = text == "[" + QByteArray(section.data(), section.size()) + "]";
    const qsizetype equals = text.indexOf('=');
    // equals > 0 skips lines that start with '='; the key is compared after trimming, so "Path =
    // x" matches.
    if (inSection && equals > 0 && text.left(equals).trimmed() == QByteArray(key.data(), key.size())) {
      // A later matching line overwrites an earlier one, so the last occurrence in the section
      // wins.
      value = trimmed(text.mid(equals + 1)).toStdString();
    }
  }
  return value;
}

}  // namespace

// The folder depends on the application and organization names set on QCoreApplication before the
// call.
QString UserConfigFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }

std::optional<QString> SetAsideTooLargeUserConfig() {
  const QString path = UserConfigPath();
  const QFileInfo file(path);
  // A missing file and one at or under the limit are left alone and produce no message.
  if (!file.exists() || file.size() <= kLargestUserConfig) return std::nullopt;
  QString aside = path + QStringLiteral(".too-large");
  // Picks the first free name: .too-large, then .too-large.2, .too-large.3 and so on, so no
  // earlier file is overwritten.
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + QStringLiteral(".too-large.%1").arg(n);
  // The C locale and traditional (1024-based) units give the same text everywhere; 1572864 bytes
  // reads "1.5 MB".
  const QString size = QLocale::c().formattedDataSize(file.size(), 1, QLocale::DataSizeTraditionalFormat);
  // When the rename fails, Settings() sends this run's reads and writes to the ".this-run" file
  // instead.
  if (!QFile::rename(path, aside)) {
    return QStringLiteral("\"%1\" is %2, more than a settings file of this program holds, and it cannot be set "
                          "aside. The window starts with its defaults and does not read it.")
        .arg(path, size);
  }
  return QStringLiteral("\"%1\" was %2, more than a settings file of this program holds. It is kept as \"%3\", "
                        "and the window starts with its defaults.")
      .arg(path, size, aside);
}

// Entries the user typed by hand come back as text and are turned into UTF-8 bytes. Empty entries
// are skipped and do not count toward the limit, and anything past kRecentLogCount is dropped: a
// file holding ten entries yields its first eight.
std::vector<std::string> UserConfig::RecentLogs() const {
  std::vector<std::string> paths;
  // Kept as bytes: a name that is no UTF-8 survives.
  for (const QVariant& entry : Settings().value(kRecentLogsKey).toList()) {
    const std::string path = entry.toByteArray().toStdString();
    if (!path.empty() && static_cast<int>(paths.size()) < kRecentLogCount) paths.push_back(path);
  }
  return paths;
}

// Reads the list afresh and writes it back, so entries another window added since are kept. Adding
// a to [b, a, c] gives [a, b, c]; adding a new path to a full list drops the oldest.
void UserConfig::AddRecentLog(const std::string& path) {
  const std::string whole = WholePath(path);
  std::vector<std::string> paths = RecentLogs();
  // Removes every copy, so a list edited by hand with duplicates ends up with the path once.
  std::erase(paths, whole);
  paths.insert(paths.begin(), whole);
  if (static_cast<int>(paths.size()) > kRecentLogCount) paths.resize(kRecentLogCount);
  StoreRecentLogs(paths);
}

// The path is resolved against the current folder, as AddRecentLog stored it, so a relative name
// matches its entry.
void UserConfig::RemoveRecentLog(const std::string& path) {
  std::vector<std::string> paths = RecentLogs();
  std::erase(paths, WholePath(path));
  StoreRecentLogs(paths);
}

void UserConfig::StoreRecentLogs(const std::vector<std::string>& paths) {
  QVariantList entries;
  // Byte arrays, not strings, so the file system's bytes are written unchanged.
  for (const std::string& path : paths) entries.push_back(QByteArray::fromStdString(path));
  Settings().setValue(kRecentLogsKey, entries);
}

QString UserConfig::LastOpenFolder() const { return Settings().value(kLastOpenFolderKey).toString(); }

void UserConfig::SetLastOpenFolder(const QString& folder) { Settings().setValue(kLastOpenFolderKey, folder); }

// Host and port keep ModemAddress's defaults when absent.
ModemAddress UserConfig::Modem() const {
  const QSettings settings = Settings();
  ModemAddress modem;
  modem.host = settings.value(kModemHostKey, modem.host).toString();
  modem.port = settings.value(kModemPortKey, modem.port).toString();
  bool number = false;
  // Text that is not a number clears `number`. "3" gives KISS port 3, while "-1", "16" or "x"
  // leave kissPort empty, which means every port.
  const int kissPort = settings.value(kKissPortKey, -1).toInt(&number);
  if (number && kissPort >= 0 && kissPort <= kHighestKissPort) modem.kissPort = kissPort;
  return modem;
}

void UserConfig::SetModem(const ModemAddress& modem) {
  QSettings settings = Settings();
  settings.setValue(kModemHostKey, modem.host);
  settings.setValue(kModemPortKey, modem.port);
  // No KISS port is written as -1, which Modem() reads back as none.
  settings.setValue(kKissPortKey, modem.kissPort.value_or(-1));
}

SoundCardChoice UserConfig::SoundCard() const {
  const QSettings settings = Settings();
  SoundCardChoice choice;
  choice.device = settings.value(kSoundDeviceKey, choice.device).toString();
  // A missing key yields the struct's default. A rate FindBaud does not find (null) also leaves
  // the default, so a hand-edited rate is never used unchecked.
  const int baud = settings.value(kSoundBaudKey, choice.baud).toInt();
  if (kvt::FindBaud(baud) != nullptr) choice.baud = baud;
  return choice;
}

void UserConfig::SetSoundCard(const SoundCardChoice& choice) {
  QSettings settings = Settings();
  settings.setValue(kSoundDeviceKey, choice.device);
  settings.setValue(kSoundBaudKey, choice.baud);
}

kvt::ShareSettings UserConfig::Sharing() const {
  const QSettings settings = Settings();
  kvt::ShareSettings sharing;
  sharing.url = settings.value(kShareUrlKey, QString::fromStdString(sharing.url)).toString().toStdString();
  // Missing ID reads as 0 and missing call sign as "".
  sharing.noradId = settings.value(kShareNoradKey, 0).toLongLong();
  sharing.callsign = settings.value(kShareCallsignKey).toString().toStdString();
  // Degrees as text: the file reads the same in every locale.
  const auto degrees = [&settings](const QString& key) -> std::optional<double> {
    bool number = false;
    const double value = settings.value(key).toString().toDouble(&number);
    return number ? std::optional<double>(value) : std::nullopt;
  };
  sharing.latitude = degrees(kShareLatitudeKey);
  sharing.longitude = degrees(kShareLongitudeKey);
  // Sharing stays off until it has been switched on and saved.
  sharing.enabled = settings.value(kShareEnabledKey, false).toBool();
  return sharing;
}

void UserConfig::SetSharing(const kvt::ShareSettings& sharing) {
  QSettings settings = Settings();
  settings.setValue(kShareUrlKey, QString::fromStdString(sharing.url));
  // Widened to qlonglong so QVariant stores it as a 64-bit integer.
  settings.setValue(kShareNoradKey, static_cast<qlonglong>(sharing.noradId));
  settings.setValue(kShareCallsignKey, QString::fromStdString(sharing.callsign));
  const auto store = [&settings](const QString& key, const std::optional<double>& value) {
    if (value) {
      // Ten significant digits: 52.2053 stays "52.2053", and -1.123456789012 becomes
      // "-1.123456789".
      settings.setValue(key, QString::number(*value, 'g', 10));
    } else {
      // An unset coordinate removes its key, so Sharing() reads it back as none rather than 0.
      settings.remove(key);
    }
  };
  store(kShareLatitudeKey, sharing.latitude);
  store(kShareLongitudeKey, sharing.longitude);
  settings.setValue(kShareEnabledKey, sharing.enabled);
}

QString UserConfig::StationCallsign() const { return Settings().value(kStationCallsignKey).toString(); }

void UserConfig::SetStationCallsign(const QString& callsign) { Settings().setValue(kStationCallsignKey, callsign); }

// On when the key is missing.
bool UserConfig::KeepInArchive() const { return Settings().value(kKeepInArchiveKey, true).toBool(); }

void UserConfig::SetKeepInArchive(bool on) { Settings().setValue(kKeepInArchiveKey, on); }

std::string UserConfig::ArchivePath() const {
  // Kept as bytes: a name that is no UTF-8 survives, also where the user wrote it.
  const QVariant value = Settings().value(kArchivePathKey);
  // QSettings turns the bytes of a hand-written non-UTF-8 path into U+FFFD. Only then is the file
  // read again for the raw bytes. A path written by SetArchivePath comes back as a byte array and
  // is used directly.
  const bool bytesLost = value.typeId() == QMetaType::QString && value.toString().contains(QChar::ReplacementCharacter);
  const std::string path = bytesLost ? RawIniValue(UserConfigPath(), "Archive", "Path") : value.toByteArray().toStdString();
  // An empty or unreadable value means no archive has been chosen.
  return path.empty() ? kvt::DefaultArchivePath() : path;
}

void UserConfig::SetArchivePath(const std::string& path) {
  Settings().setValue(kArchivePathKey, QByteArray::fromStdString(path));
}

double UserConfig::PassMinElevation() const {
  bool number = false;
  // A missing key gives "" and so the default. "95" or "-5" are out of range and also give the
  // default; "0" is kept.
  const double degrees = Settings().value(kPassMinElevationKey).toString().toDouble(&number);
  return number && degrees >= 0 && degrees <= 90 ? degrees : kDefaultPassMinElevation;
}

void UserConfig::SetPassMinElevation(double degrees) {
  // Six significant digits: 12.3456789 is stored as "12.3457".
  Settings().setValue(kPassMinElevationKey, QString::number(degrees, 'g', 6));  // as text: every locale reads it
}

QString UserConfig::PassRecordFolder() const { return Settings().value(kPassRecordFolderKey).toString(); }

void UserConfig::SetPassRecordFolder(const QString& folder) { Settings().setValue(kPassRecordFolderKey, folder); }

// Off when the key is missing.
bool UserConfig::ReceiveDuringPasses() const { return Settings().value(kReceiveDuringPassesKey, false).toBool(); }

void UserConfig::SetReceiveDuringPasses(bool on) { Settings().setValue(kReceiveDuringPassesKey, on); }

}  // namespace kvt::ui
