#pragma once
// "Decode Recording…": the recording chosen, the baud rate, the recording's
// start (from a SatNOGS observation's file name, else asked) and the log to
// record into, proposed beside the recording and named after it.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace kvt::ui {

class FileDialog;

// What "Decode Recording…" is to do.
struct RecordingChoice {
  std::string recordingPath;  // the file system's bytes
  int baud = 1200;
  std::int64_t startMs = 0;   // the recording's start, UTC
  std::string logPath;
};

// The log proposed for a recording: beside it, its name up to the first
// dot, then ".kss"; "-2", "-3", ... where that name is taken.
std::string LogPathForRecording(const std::string& recordingPath);

class RecordingDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `proposed` (the start: none when not known); "Browse…" asks `files` for another log.
  RecordingDialog(const RecordingChoice& proposed, std::optional<std::int64_t> start, FileDialog& files,
                  QWidget* parent = nullptr);

  RecordingChoice Choice() const;

 private:
  void OnBrowse();
  void CheckFilled();

  FileDialog& files_;
  std::string recordingPath_;
  QComboBox* baud_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* log_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kvt::ui
