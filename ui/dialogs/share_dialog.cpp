/*
 * Edits the frame-sharing settings: database URL, NORAD number, call sign, station position and
 * the sending switch. Typed reads the fields into ShareSettings and reports a position that does
 * not parse. Settings adds enabled only when the typed settings are Ready. CheckFilled runs on
 * every edit to the four fields. It enables the switch only when the settings are Ready, unchecks
 * it otherwise, and fills the note with either what sending does or what is still missing.
 */
#include "ui/dialogs/share_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QVBoxLayout>

namespace kvt::ui {
namespace {

// Room for the URL, in average characters.
constexpr int kUrlFieldCharacters = 44;
// Lines the note may take: the dialog keeps its size as the note changes.
constexpr int kNoteLines = 3;

// Ten significant digits in the 'g' format, so 49.73145 shows as typed rather than padded with
// zeros.
QString Degrees(double value) { return QString::number(value, 'g', 10); }

}  // namespace

ShareDialog::ShareDialog(const kvt::ShareSettings& settings, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShareDialog"));
  setWindowTitle(QStringLiteral("Share Frames"));

  url_ = new QLineEdit(QString::fromStdString(settings.url), this);
  url_->setObjectName(QStringLiteral("ShareUrl"));
  url_->setMinimumWidth(url_->fontMetrics().averageCharWidth() * kUrlFieldCharacters);
  // A NORAD number of 0 or less shows as an empty field.
  norad_ = new QLineEdit(settings.noradId > 0 ? QString::number(settings.noradId) : QString(), this);
  norad_->setObjectName(QStringLiteral("ShareNorad"));
  // Only up to nine digits are allowed, with no sign, so toLong in Typed always fits; an empty
  // field reads as 0.
  norad_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), norad_));
  callsign_ = new QLineEdit(QString::fromStdString(settings.callsign), this);
  callsign_->setObjectName(QStringLiteral("ShareCallsign"));
  // The position is shown only when both latitude and longitude are known.
  position_ = new QLineEdit(settings.latitude && settings.longitude
                                ? Degrees(*settings.latitude) + u',' + Degrees(*settings.longitude)
                                : QString(),
                            this);
  position_->setObjectName(QStringLiteral("SharePosition"));
  position_->setPlaceholderText(QStringLiteral("49.73145,8.95564"));
  sending_ = new QCheckBox(QStringLiteral("&Send frames while receiving"), this);
  sending_->setObjectName(QStringLiteral("ShareSending"));
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("ShareNote"));
  note_->setWordWrap(true);
  // The note keeps three lines of height. With the fixed size constraint below, the dialog then
  // does not change size as the note's text changes.
  note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * kNoteLines);
  note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Database &URL:"), url_);
  form->addRow(QStringLiteral("Satellite's &NORAD number:"), norad_);
  form->addRow(QStringLiteral("Your &call sign:"), callsign_);
  form->addRow(QStringLiteral("Station &position (lat,lon):"), position_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(sending_);
  layout->addWidget(note_);
  layout->addWidget(buttons);
  // The dialog takes its layout's size and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  for (QLineEdit* field : {url_, norad_, callsign_, position_}) {
    connect(field, &QLineEdit::textChanged, this, &ShareDialog::CheckFilled);
  }
  // The remembered switch is set before CheckFilled, which unchecks it when the settings are not
  // Ready.
  sending_->setChecked(settings.enabled);
  CheckFilled();
}

kvt::ShareSettings ShareDialog::Typed(QString* positionProblem) const {
  kvt::ShareSettings settings;
  settings.url = url_->text().trimmed().toStdString();
  // An empty field gives 0, which CheckFilled reports as a missing NORAD number.
  settings.noradId = norad_->text().toLong();
  settings.callsign = callsign_->text().trimmed().toStdString();
  const QString position = position_->text().trimmed();
  // An empty position leaves latitude and longitude unset without a problem message. Text that
  // does not parse leaves them unset as well and reports the parser's error.
  if (!position.isEmpty()) {
    const kvt::PositionParse parsed = kvt::ParsePosition(position.toStdString());
    if (parsed.position) {
      settings.latitude = parsed.position->latitude;
      settings.longitude = parsed.position->longitude;
    } else if (positionProblem) {
      *positionProblem = QString::fromStdString(parsed.error);
    }
  }
  return settings;
}

kvt::ShareSettings ShareDialog::Settings() const {
  kvt::ShareSettings settings = Typed();
  // Sending is enabled only when it is checked and the typed settings are Ready, whatever the
  // switch showed.
  settings.enabled = sending_->isChecked() && settings.Ready();
  return settings;
}

void ShareDialog::CheckFilled() {
  QString positionProblem;
  const kvt::ShareSettings typed = Typed(&positionProblem);
  const bool ready = typed.Ready();
  sending_->setEnabled(ready);
  if (!ready) sending_->setChecked(false);
  if (ready) {
    note_->setText(QStringLiteral("Each telemetry frame received from a modem is sent with its reception time. "
                                  "Logs opened from files are never sent."));
    return;
  }
  QStringList missing;
  if (!typed.url.starts_with("http://") && !typed.url.starts_with("https://")) missing << QStringLiteral("an http:// or https:// URL");
  if (typed.noradId <= 0) missing << QStringLiteral("the satellite's NORAD number");
  if (typed.callsign.empty() || typed.callsign.find_first_of(" \t\r\n") != std::string::npos) missing << QStringLiteral("a call sign without spaces");
  if (!typed.latitude) missing << QStringLiteral("the station's position");
  QString text = QStringLiteral("To send frames, fill in %1.").arg(missing.join(QStringLiteral(", ")));
  // The parser's message follows in parentheses, after the list that already names the position.
  if (!positionProblem.isEmpty()) text += QStringLiteral(" (%1)").arg(positionProblem);
  note_->setText(text);
}

}  // namespace kvt::ui
