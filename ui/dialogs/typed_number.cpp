/*
 * Reads a typed number with the locale's minus sign, decimal mark and group separator in mind,
 * refuses any text that a group separator would make wrong or ambiguous, and words each refusal
 * for a message.
 */
#include "ui/dialogs/typed_number.h"

#include <QRegularExpression>

#include "limits/channel_limits.h"

namespace kvt::ui {
namespace {

using Problem = TypedNumber::Problem;

// A point where a German writes one between thousands: "1.500", "-12.000".
// "0.500" is no such number, and "12.4175" has a point where no group ends.
bool StandsAsGroupSeparator(const QString& text) {
  // The pattern is an optional minus, one to three digits not starting with zero, a point, then
  // exactly three digits.
  static const QRegularExpression grouped(QStringLiteral("^-?[1-9][0-9]{0,2}\\.[0-9]{3}$"));
  return grouped.match(text).hasMatch();
}

// A blank inside the number: where the locale groups by a space (French,
// Swedish), a typed space is one.
bool HasInnerBlank(const QString& text) {
  for (const QChar c : text) {
    if (c.isSpace()) return true;
  }
  return false;
}

}  // namespace

TypedNumber ReadTypedNumber(const QString& typed, const QLocale& locale) {
  QString text = typed.trimmed();
  const QString mark = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  const QString minus = locale.negativeSign();
  // A locale minus sign such as U+2212 becomes the ASCII one the parser takes.
  if (minus != u"-" && !minus.isEmpty() && text.startsWith(minus)) text = u'-' + text.mid(minus.size());

  TypedNumber number;
  const auto refused = [&number](Problem problem) {
    number.problem = problem;
    return number;
  };
  const bool groupsBySpace = group.size() == 1 && group.front().isSpace();
  // A point used as the group separator is left to the check below, since a point may also be
  // typed as the decimal mark.
  if ((!group.isEmpty() && group != u"." && text.contains(group)) || (groupsBySpace && HasInnerBlank(text))) {
    return refused(Problem::GroupSeparator);
  }
  if (group == u"." && mark != u".") {
    const qsizetype points = text.count(u'.');
    // With German settings, "1.500.000" and "1.500,5" are refused here, while "12.4175" passes on
    // and is read as 12.4175.
    if (points > 1 || (points == 1 && text.contains(mark))) return refused(Problem::GroupSeparator);
    if (points == 1 && StandsAsGroupSeparator(text)) {
      // For "1.500" this gives the readings "1500" and "1,500" for the message.
      number.wholeReading = QString(text).remove(u'.');
      number.decimalReading = QString(text).replace(u'.', mark);
      return refused(Problem::Ambiguous);
    }
  }
  // For example, "12,5" becomes "12.5" for the parser.
  if (mark != u".") text.replace(mark, QStringLiteral("."));
  number.value = ParseLimitNumber(text.toStdString());
  if (!number.value) number.problem = Problem::NoNumber;
  return number;
}

QString TypedNumberProblemText(const TypedNumber& number, const QLocale& locale) {
  switch (number.problem) {
    case Problem::None: return {};
    case Problem::NoNumber: return QStringLiteral("is no number");
    case Problem::GroupSeparator:
      return QStringLiteral("has a group separator (%1); type the number without one, with \u201c%2\u201d as decimal mark")
          .arg(locale.groupSeparator(), locale.decimalPoint());
    case Problem::Ambiguous:
      return QStringLiteral("could be read as %1 or as %2; type one of them").arg(number.wholeReading, number.decimalReading);
  }
  return {};
}

}  // namespace kvt::ui
