/*
 * Runs the "Decode Recording" dialog and proposes its log. LogPathForRecording picks a free .kss
 * name beside the recording. The dialog shows the recording's name, and lets the user choose the
 * baud rate, the UTC start and the log, with Browse. StartTyped is the one parse of the start,
 * used both by CheckFilled to enable OK and by Choice for startMs. Choice returns the recording
 * path it was given, unchanged.
 */
#include "ui/dialogs/recording_dialog.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "audio/direwolf_setup.h"
#include "base/utc_time.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/file_names.h"

namespace kvt::ui {
namespace {

// Room for a path in the log field, in average characters.

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat, not stat, so a symbolic link counts as existing even when its target is missing.
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::int64_t> StartTyped(const QLineEdit& field) {
  // The typed start is trimmed and parsed; text that does not parse gives none.
  return kvt::ParseTimeArgument(field.text().trimmed().toStdString());
}

}  // namespace

std::string LogPathForRecording(const std::string& recordingPath) {
  // The first dot is looked for only after the last slash, so dots in folder names are ignored.
  // For example, /a.b/pass.wav.ogg gives /a.b/pass.kss, then /a.b/pass-2.kss if that exists.
  const std::size_t slash = recordingPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = recordingPath.find('.', nameStart);
  const std::string base = recordingPath.substr(0, dot == std::string::npos ? recordingPath.size() : dot);
  std::string log = base + ".kss";
  for (int number = 2; Exists(log); ++number) log = base + "-" + std::to_string(number) + ".kss";
  return log;
}

RecordingDialog::RecordingDialog(const RecordingChoice& proposed, std::optional<std::int64_t> start,
                                 FileDialog& files, QWidget* parent)
    : QDialog(parent), files_(files), recordingPath_(proposed.recordingPath) {
  setObjectName(QStringLiteral("RecordingDialog"));
  setWindowTitle(QStringLiteral("Decode Recording"));

  auto* recording = new QLabel(QFileInfo(PathText(proposed.recordingPath)).fileName(), this);
  recording->setObjectName(QStringLiteral("RecordingName"));
  recording->setToolTip(PathText(proposed.recordingPath));

  baud_ = new QComboBox(this);
  baud_->setObjectName(QStringLiteral("RecordingBaud"));
  for (const kvt::BaudChoice& choice : kvt::kBaudChoices) {
    // 1200 baud is labelled AFSK and every other rate G3RUH. The item's data is the rate, which
    // Choice reads back.
    baud_->addItem(QStringLiteral("%1 baud (%2)").arg(choice.baud).arg(choice.baud == 1200 ? "AFSK" : "G3RUH"),
                   choice.baud);
  }
  // A proposed rate not offered makes findData return -1, so the first rate is selected.
  baud_->setCurrentIndex(std::max(0, baud_->findData(proposed.baud)));

  // A known start is cut to its first 19 characters, the length of the YYYY-MM-DD HH:MM:SS form in
  // the placeholder.
  start_ = new QLineEdit(start ? QString::fromStdString(kvt::TableTime(*start)).left(19) : QString(), this);
  start_->setObjectName(QStringLiteral("RecordingStart"));
  start_->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:MM:SS"));
  auto* startNote = new QLabel(start ? QStringLiteral("UTC, from the file's name")
                                     : QStringLiteral("UTC: when the recording began (its name does not say)"),
                               this);

  log_ = new QLineEdit(PathText(proposed.logPath), this);
  log_->setObjectName(QStringLiteral("RecordInto"));
  log_->setMinimumWidth(log_->fontMetrics().averageCharWidth() * kLogFieldCharacters);
  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("RecordIntoBrowse"));
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* startColumn = new QVBoxLayout;
  startColumn->addWidget(start_);
  startColumn->addWidget(startNote);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Recording:"), recording);
  auto* baudLabel = new QLabel(QStringLiteral("Ba&ud rate:"), this);
  baudLabel->setBuddy(baud_);
  form->addRow(baudLabel, baud_);
  auto* startLabel = new QLabel(QStringLiteral("&Start:"), this);
  startLabel->setBuddy(start_);
  form->addRow(startLabel, startColumn);
  auto* logLabel = new QLabel(QStringLiteral("&Record into:"), this);
  logLabel->setBuddy(log_);
  form->addRow(logLabel, logRow);
  buttons_ = LayOutDialog(this, form, QStringLiteral("Each frame is timed by its end in the recording. A log that exists is "
                                         "appended to; the log then opens as any log."), QStringLiteral("Decode"));
  connect(browse, &QPushButton::clicked, this, &RecordingDialog::OnBrowse);
  for (QLineEdit* field : {start_, log_}) connect(field, &QLineEdit::textChanged, this, &RecordingDialog::CheckFilled);
  CheckFilled();
  // With no start from the file name, the cursor goes to the start field, the one field the user
  // must fill.
  if (!start) start_->setFocus();
}

RecordingChoice RecordingDialog::Choice() const {
  RecordingChoice choice;
  choice.recordingPath = recordingPath_;
  choice.baud = baud_->currentData().toInt();
  // OK is enabled only while the start parses, so the 0 fallback applies only if Choice is called
  // some other way.
  choice.startMs = StartTyped(*start_).value_or(0);
  // As in the receive dialog, a relative path is made absolute against the current directory
  // before LocalPath.
  choice.logPath = LocalPath(QFileInfo(log_->text().trimmed()).absoluteFilePath());
  return choice;
}

void RecordingDialog::OnBrowse() {
  const QString chosen = files_.ChooseLogToWrite(this, QStringLiteral("Record Into"), log_->text().trimmed());
  if (!chosen.isEmpty()) log_->setText(chosen);
}

void RecordingDialog::CheckFilled() {
  // Unlike the receive dialog, a start that parses is required alongside a non-empty log path.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(StartTyped(*start_).has_value() && !log_->text().trimmed().isEmpty());
}

}  // namespace kvt::ui
