#pragma once
// "Receive from modem…": the modem's host and TCP port, the KISS port to
// take frames from (all, or one), and the log to record into. A log that
// exists is appended to; the proposal is a new one named after the time.

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>
#include <string>

#include "ui/dialogs/modem_fields.h"
#include "ui/user_config.h"

class QDialogButtonBox;
class QLineEdit;

namespace kvt::ui {

class FileDialog;

struct ReceptionChoice {
  ModemAddress modem;
  std::string logPath;  // the file system's bytes
  std::optional<std::string> soundCard;  // the modem is Dire Wolf of ours on this sound card
};

// "YYYY-MM-DD-HHMM.kss" of `now` (UTC, like the frames' times) in `folder`;
// "-2", "-3", ... before the dot where that name is taken.
QString NewLogPath(const QString& folder, const QDateTime& now);

class ReceiveDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `proposed`; "Browse…" asks `files` for another log.
  ReceiveDialog(const ReceptionChoice& proposed, FileDialog& files, QWidget* parent = nullptr);

  ReceptionChoice Choice() const;

 private:
  void OnBrowse();
  void CheckFilled();

  FileDialog& files_;
  std::optional<ModemFields> modem_;  // made in the constructor
  QLineEdit* log_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kvt::ui
