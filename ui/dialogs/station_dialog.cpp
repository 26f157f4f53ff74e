/*
 * Asks for one call sign in one of two cases: the station's own, which is proposed from the given
 * text and cannot be left blank, or the recorder of another station's log, which is named in the
 * intro and may be left blank. TextsOf picks each Question's title, intro, field label, note and
 * whether a blank is allowed. The constructor lays these out, and CheckTyped, re-run on every
 * edit, keeps OK enabled only for an acceptable call sign.
 */
#include "ui/dialogs/station_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvt::ui {
namespace {

// The archive keeps a station's name to this length.
constexpr int kLongestCallsign = 100;

// The wording, plus the one rule, that differ between the two questions.
struct QuestionTexts {
  const char* title;
  const char* intro;  // %1: the file's name, for a log's station
  const char* field;
  const char* note;
  bool mayBeEmpty;
};

QuestionTexts TextsOf(StationDialog::Question question) {
  switch (question) {
    case StationDialog::Question::OwnCallsign:
      return {"Your Station",
              "The logs you open and the frames you receive go into the mission archive as heard by your "
              "station.",
              "Your station's &call sign:",
              "Asked once and kept; Settings \u2192 Your Station\u2026 changes it. For a log that another "
              "station recorded, use File \u2192 Open Another Station's Log\u2026 instead. Cancel: nothing goes "
              "into the archive until the program starts again.",
              false};
    case StationDialog::Question::LogStation:
      return {"Another Station's Log",
              "Whose log is %1? Its records go into the mission archive as heard by the station that recorded "
              "it, not by yours.",
              "That station's &call sign:",
              "Empty: the station is not known.",
              true};
  }
  // Reached only with a value outside the enum.
  return {};
}

}  // namespace

StationDialog::StationDialog(Question question, const QString& text, QWidget* parent)
    : QDialog(parent), question_(question) {
  const QuestionTexts texts = TextsOf(question);
  setObjectName(QStringLiteral("StationDialog"));
  setWindowTitle(QString::fromUtf8(texts.title));

  QString intro = QString::fromUtf8(texts.intro);
  // Only the log question's intro has a placeholder, and it is filled with the file name.
  if (question == Question::LogStation) intro = intro.arg(text);
  auto* introLabel = new QLabel(intro, this);
  introLabel->setWordWrap(true);
  // The own call sign starts from the proposed text, while the other station's field starts empty.
  callsign_ = new QLineEdit(question == Question::OwnCallsign ? text : QString(), this);
  callsign_->setObjectName(QStringLiteral("StationCallsign"));
  callsign_->setMaxLength(kLongestCallsign);
  auto* note = new QLabel(QString::fromUtf8(texts.note), this);
  note->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8(texts.field), callsign_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(introLabel);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(buttons_);

  // Wide enough that the notes read as sentences, not as a column of words.
  setMinimumWidth(fontMetrics().averageCharWidth() * 60);

  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(callsign_, &QLineEdit::textChanged, this, &StationDialog::CheckTyped);
  // Sets OK for the starting text; for example, OK is disabled when the own call sign is proposed
  // as empty.
  CheckTyped();
}

QString StationDialog::Callsign() const { return callsign_->text().trimmed(); }

void StationDialog::CheckTyped() {
  const QString typed = Callsign();
  // Callsign() has already trimmed the surrounding blanks, so only an inner space or tab counts:
  // "AB CD" disables OK.
  const bool oneWord = !typed.contains(u' ') && !typed.contains(u'\t');
  // A blank field passes only for LogStation, where mayBeEmpty is true.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(oneWord && (TextsOf(question_).mayBeEmpty || !typed.isEmpty()));
}

}  // namespace kvt::ui
