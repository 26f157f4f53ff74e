/*
 * Edits and saves each channel's limits. The constructor builds a grid with one QLineEdit per
 * channel and limit field, filled from the given limits with the locale's decimal mark, and shows
 * any problem found when reading the file at path_. On OK, accept runs Read, which parses every
 * field and checks the order of each channel's limits, and then Save, which writes the file
 * through QSaveFile. Only when both succeed is limits_ replaced and the dialog closed; otherwise
 * the problem label shows why and the dialog stays open.
 */
#include "ui/dialogs/limits_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSaveFile>
#include <QVBoxLayout>

#include "decoder/channels.h"
#include "limits/limits_file.h"
#include "limits/limits_text.h"
#include "ui/dialogs/typed_number.h"
#include "ui/widgets/limit_mark.h"

namespace kvt::ui {
namespace {

// The fields of a row, in the order they must run (kLimitFields).
static_assert(LimitsDialog::kFieldCount == kLimitFieldCount);
// Entry f here matches kLimitFields[f]. The names go into error messages, and the captions into
// the column headers and tooltips.
const char* const kFieldNames[LimitsDialog::kFieldCount] = {"red low", "yellow low", "yellow high", "red high"};
const char* const kFieldCaptions[LimitsDialog::kFieldCount] = {"Red low", "Yellow low", "Yellow high", "Red high"};

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ChannelName(int channel) {
  const std::string_view name = Channels[channel].Name;
  // Trailing spaces are cut off: "Temp   " gives "Temp". A name made only of spaces gives npos +
  // 1, which wraps to 0, so the result is empty.
  return Utf8(name.substr(0, name.find_last_not_of(' ') + 1));
}

}  // namespace

kvt::Limits ReadLimitsFile(const QString& path, QString* error) {
  const LimitsFile file = kvt::ReadLimitsFile(QFile::encodeName(path).toStdString());
  // The error is written only when the caller passes a place for it. The limits read are returned
  // either way.
  if (!file.error.empty() && error) *error = QStringLiteral("%1, %2").arg(path, QString::fromStdString(file.error));
  return file.limits;
}

LimitsDialog::LimitsDialog(const kvt::Limits& limits, QWidget* parent, QString path, QLocale locale)
    : QDialog(parent),
      path_(std::move(path)),
      locale_(std::move(locale)),
      decimalMark_(locale_.decimalPoint().toStdString()),
      limits_(limits) {
  setWindowTitle(QStringLiteral("Limits"));
  setObjectName(QStringLiteral("LimitsDialog"));
  // DefaultLimitsPath may also be empty; Save reports that case instead of writing.
  if (path_.isEmpty()) path_ = QString::fromStdString(DefaultLimitsPath());

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Channel"), this), 0, 0);
  for (int f = 0; f < kFieldCount; ++f) grid->addWidget(new QLabel(QString::fromLatin1(kFieldCaptions[f]), this), 0, f + 1, Qt::AlignHCenter);
  // Each field is wide enough for a value such as "-0000.000" in the dialog's font.
  const int width = fontMetrics().horizontalAdvance(QStringLiteral("-0000.000"));
  for (int c = 0; c < kChannelCount; ++c) {
    grid->addWidget(new QLabel(ChannelName(c), this), c + 1, 0);
    for (int f = 0; f < kFieldCount; ++f) {
      auto* field = new QLineEdit(this);
      // The channel part of the name counts from 1 and the field part from 0: limit_3_0 is the red
      // low limit of channel index 2.
      field->setObjectName(QStringLiteral("limit_%1_%2").arg(c + 1).arg(f));
      field->setMinimumWidth(width);
      field->setAlignment(Qt::AlignRight);
      field->setToolTip(QStringLiteral("%1 limit of %2; empty for none").arg(QString::fromLatin1(kFieldCaptions[f]), ChannelName(c)));
      // Only limits that are set fill their field; an unset limit leaves the field empty.
      if (const auto value = limits[c].*kLimitFields[f].member) field->setText(LimitText(*value, decimalMark_));
      fields_[c][f] = field;
      grid->addWidget(field, c + 1, f + 1);
    }
    grid->addWidget(new QLabel(Utf8(Channels[c].Unit), this), c + 1, kFieldCount + 1);
  }

  auto* note = new QLabel(QStringLiteral("A value below a low limit or above a high one is marked in the window. "
                                         "Empty: no limit. Saved in %1.")
                              .arg(QDir::toNativeSeparators(path_)),
                          this);
  note->setWordWrap(true);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("limitsProblem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #c00000"));
  QString fileProblem;
  // The file is read here only for its error, to warn that OK will rewrite it. The values shown
  // come from `limits`.
  ReadLimitsFile(path_, &fileProblem);
  if (!fileProblem.isEmpty()) problem_->setText(fileProblem + QStringLiteral(" (OK writes it anew)"));
  problem_->setVisible(!problem_->text().isEmpty());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &LimitsDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

QString LimitsDialog::Problem() const { return problem_->text(); }

// Each channel's limits are cleared before its fields are read, so an emptied field removes that
// limit. Reading stops at the first field that does not parse, and that field gets the focus.
bool LimitsDialog::Read(kvt::Limits& limits, QString& problem) const {
  for (int c = 0; c < kChannelCount; ++c) {
    limits[c] = {};
    for (int f = 0; f < kFieldCount; ++f) {
      const QString text = fields_[c][f]->text().trimmed();
      if (text.isEmpty()) continue;
      const TypedNumber number = ReadTypedNumber(text, locale_);
      if (!number.value) {
        problem = QStringLiteral("%1: the %2 limit \u201c%3\u201d %4")
                      .arg(ChannelName(c), QString::fromLatin1(kFieldNames[f]), text, TypedNumberProblemText(number, locale_));
        fields_[c][f]->setFocus();
        return false;
      }
      limits[c].*kLimitFields[f].member = number.value;
    }
    // Each limit given is at least the ones given before it, as limits.ini must have them.
    if (const auto wrong = FirstOutOfOrder(limits[c])) {
      const double low = *(limits[c].*kLimitFields[wrong->low].member);
      const double high = *(limits[c].*kLimitFields[wrong->high].member);
      problem = QStringLiteral("%1: the %2 limit (%3) is above the %4 limit (%5); the limits run red low \u2264 "
                               "yellow low \u2264 yellow high \u2264 red high")
                    .arg(ChannelName(c), QString::fromLatin1(kFieldNames[wrong->low]), LimitText(low, decimalMark_),
                         QString::fromLatin1(kFieldNames[wrong->high]), LimitText(high, decimalMark_));
      fields_[c][wrong->high]->setFocus();
      return false;
    }
  }
  return true;
}

QString LimitsDialog::Save(const kvt::Limits& limits) const {
  if (path_.isEmpty()) return QStringLiteral("There is no place for limits.ini (set HOME or XDG_CONFIG_HOME); the limits were not saved");
  // The file as it is, for its comments; one that cannot be read is written anew.
  std::string existing;
  QFile old(path_);
  // The old file is read only if it is a regular file within kMaxLimitsFileBytes, so FormatLimits
  // can keep its comments. Otherwise `existing` stays empty and the file is written anew.
  if (QFileInfo(path_).isFile() && QFileInfo(path_).size() <= static_cast<qint64>(kMaxLimitsFileBytes) && old.open(QIODevice::ReadOnly))
    existing = old.readAll().toStdString();
  // The folder is created first, since QSaveFile cannot open a file in a folder that does not
  // exist.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  const QByteArray text = QByteArray::fromStdString(FormatLimits(limits, existing));
  // QSaveFile replaces the old file only on commit. A failed or short write leaves the old
  // limits.ini as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    return QStringLiteral("%1 cannot be written (%2); the limits were not saved").arg(QDir::toNativeSeparators(path_), file.errorString());
  return {};
}

void LimitsDialog::accept() {
  kvt::Limits limits;
  QString problem;
  // Save runs only when Read succeeded, so the label shows a read problem or a save problem, never
  // both.
  if (Read(limits, problem)) problem = Save(limits);
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  if (!problem.isEmpty()) return;
  // limits_ changes only after the file has been written.
  limits_ = limits;
  QDialog::accept();
}

}  // namespace kvt::ui
