#pragma once
// Small logs for the window tests, written into a temporary folder, and a
// window to show them in.

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <array>
#include <cstdlib>
#include <optional>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/log_fixtures.h"
#include "ui/control_names.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/user_config.h"
#include "ui/widgets/counter_box.h"
#include "ui/window/main_window.h"

namespace kvt::ui::testing {

// Tests find the controls by their names.
using namespace kvt::ui::names;

using fixtures::Bytes;
using fixtures::operator+;

inline constexpr char kFirstTimestamp[] = "[RX] 2008-03-29 14:22:31 UTC 145.825 MHz";
inline constexpr char kSecondTimestamp[] = "[RX] 2008-03-29 14:22:36 UTC 145.825 MHz";

// Three telemetry frames: two under timestamps, the third under the second timestamp too.
//   1: EDAC 258, status 0x81 / 0x42, channel bytes 2 10 200 12 100 50 9
//   2: EDAC 259, status 0x00 / 0xFF, all channel bytes 0
//   3: EDAC 65535, status 0xFF / 0x00, all channel bytes 255
inline Bytes ThreeRecordLog() {
  return fixtures::TimestampFrame(kFirstTimestamp) + fixtures::TelemetryFrame(258, 0x81, 0x42, {2, 10, 200, 12, 100, 50, 9}) +
         fixtures::TimestampFrame(kSecondTimestamp) + fixtures::TelemetryFrame(259, 0x00, 0xFF, {0, 0, 0, 0, 0, 0, 0}) +
         fixtures::TelemetryFrame(65535, 0xFF, 0x00, {255, 255, 255, 255, 255, 255, 255});
}

// Telemetry frames without any timestamp frame; channel 0 byte = row number.
// Appended in place: `log = log + frame` copies the whole log every time.
inline Bytes UntimedLog(int frames) {
  Bytes log;
  for (int i = 1; i <= frames; ++i) {
    const Bytes frame = fixtures::TelemetryFrame(static_cast<std::uint16_t>(i), 0, 0,
                                                 {static_cast<std::uint8_t>(i), 0, 0, 0, 0, 0, 0});
    log.insert(log.end(), frame.begin(), frame.end());
  }
  return log;
}

// A telemetry frame, then a frame too long for the frame buffer.
inline Bytes NoKissFileLog() {
  return fixtures::TelemetryFrame(1, 0, 0, {1, 1, 1, 1, 1, 1, 1}) + Bytes{0xC0} + Bytes(600, 0x41) + Bytes{0xC0};
}

// A log file in its own temporary folder.
class LogFile {
 public:
  LogFile(const std::string& name, const Bytes& bytes) : path_(dir_.File(name)) { fixtures::WriteFile(path_, bytes); }
  QString Path() const { return QString::fromStdString(path_); }
  // As the file system holds it: what the window's loads take.
  const std::string& Raw() const { return path_; }
  const fixtures::TempFolder& Folder() const { return dir_; }

 private:
  fixtures::TempFolder dir_;
  std::string path_;
};

// Makes a fresh temporary folder the current directory while it lives: the
// window keeps its settings file in the folder it starts in.
class StartFolder {
 public:
  StartFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
  ~StartFolder() { std::filesystem::current_path(previous_); }
  StartFolder(const StartFolder&) = delete;
  StartFolder& operator=(const StartFolder&) = delete;

  std::string File(std::string_view name) const { return dir_.File(name); }
  const std::string& Path() const { return dir_.Path(); }

 private:
  fixtures::TempFolder dir_;
  std::filesystem::path previous_;
};

// The call sign the user gave as the station's in the tests' configuration.
inline constexpr char kTestStation[] = "TE1ST";

// Points the user's configuration folder (recent logs, the Open dialog's
// folder, the comment's second place) and the user's data folder (the
// mission archive the window keeps logs in) at a fresh temporary folder
// while it lives, so that no test reads or writes the real ones. The
// station's call sign is kTestStation, as given by the user: no window asks
// for it, but where a test looks at a first start (kNoStationYet).
class UserConfigFolder {
 public:
  enum Station { kStationGiven, kNoStationYet };

  explicit UserConfigFolder(Station station = kStationGiven)
      : previous_{Saved("XDG_CONFIG_HOME"), Saved("XDG_DATA_HOME")} {
    ::setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
    if (station == kStationGiven) UserConfig().SetStationCallsign(QString::fromLatin1(kTestStation));
  }
  ~UserConfigFolder() {
    Restore("XDG_CONFIG_HOME", previous_[0]);
    Restore("XDG_DATA_HOME", previous_[1]);
  }
  UserConfigFolder(const UserConfigFolder&) = delete;
  UserConfigFolder& operator=(const UserConfigFolder&) = delete;

  const std::string& Path() const { return dir_.Path(); }
  // The archive the window keeps logs in unless told otherwise.
  std::string ArchivePath() const { return dir_.File("data/zevorin-kvt/archive.sqlite"); }

 private:
  static std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  fixtures::TempFolder dir_;
  std::array<std::optional<std::string>, 2> previous_;
};

// File dialogs that answer with a file chosen beforehand ("" = Cancel) and
// remember how they were asked.
class ScriptedDialog : public FileDialog {
 public:
  QString ChooseLog(QWidget*, const QString& folder, const QString& filter) override {
    ++shown;
    folderShown = folder;
    filterShown = filter;
    return answer;
  }
  QString ChooseExportPath(QWidget*, const QString& title, const QString& suggestion, const QString& filter) override {
    exportTitleShown = title;
    suggestionShown = suggestion;
    filterShown = filter;
    return exportAnswer;
  }
  QString ChooseFrameExport(QWidget*, const QString& folder, const QString& filter) override {
    ++shown;
    folderShown = folder;
    filterShown = filter;
    return frameExportAnswer;
  }
  QString ChooseLogToWrite(QWidget*, const QString& title, const QString& suggestion) override {
    ++logToWriteShown;
    titleShown = title;
    suggestionShown = suggestion;
    suggestionsShown << suggestion;
    if (!logToWriteAnswers.isEmpty()) return logToWriteAnswers.takeFirst();
    return logToWriteAnswer;
  }

  QString answer;
  QString exportAnswer;
  QString frameExportAnswer;
  QString logToWriteAnswer;
  QStringList logToWriteAnswers;  // answered in turn before logToWriteAnswer
  QStringList suggestionsShown;   // every suggestion of ChooseLogToWrite
  int shown = 0;
  int logToWriteShown = 0;
  QString titleShown;
  QString exportTitleShown;
  QString folderShown;
  QString filterShown;
  QString suggestionShown;
};

// Message boxes that only take notes.
class RecordedMessages : public MessageBoxes {
 public:
  void ShowIoFailure(QWidget*, const kvt::IoFailure& failure, const QString& consequence = {}) override {
    failures.push_back(failure);
    consequences.push_back(consequence);
  }
  void ShowNotice(QWidget*, const QString& text) override { notices.push_back(text); }
  void ShowNoticeAside(QWidget*, const QString& text) override { noticesAside.push_back(text); }
  std::optional<QString> AskOwnCallsign(QWidget*, const QString& proposed) override {
    callsignsProposed << proposed;
    return ownCallsignAnswer;
  }
  std::optional<QString> AskLogStation(QWidget*, const QString& fileName) override {
    logStationsAsked << fileName;
    return logStationAnswer;
  }

  std::optional<QString> ownCallsignAnswer;  // none: the user declines
  std::optional<QString> logStationAnswer;   // none: Cancel
  QStringList callsignsProposed;             // one per question for the station's own call sign
  QStringList logStationsAsked;              // the logs asked about
  std::vector<kvt::IoFailure> failures;
  QStringList consequences;  // one per failure
  QStringList notices;
  QStringList noticesAside;
};

// Occurrences of `part` in `text`.
inline int Count(const std::string& text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The named control of a window; a missing control ends the test program.
template <typename Control>
Control* Find(const QObject& window, const QString& name) {
  auto* control = window.findChild<Control*>(name);
  if (!control) qFatal("no control %s of the expected kind", qPrintable(name));
  return control;
}

inline QString BoxText(const QObject& window, const QString& name) { return Find<QLineEdit>(window, name)->text(); }

// The record counter ("#3 / 17"), on one line however it is shown.
inline QString CounterText(const QObject& window) { return Find<CounterBox>(window, names::kCounterBox)->Text(); }

}  // namespace kvt::ui::testing
