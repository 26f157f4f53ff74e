#pragma once
// A number the user typed, read as the user's locale writes it: its decimal
// mark, and a point too (limits.ini and most programs write one). A group
// separator is refused rather than dropped or taken for a decimal mark: in
// German "1.500" is fifteen hundred, and reading it as 1.5 would turn every
// value red without a word. Where the point is the locale's group separator
// and stands as one would ("1.500"), the text could mean either number and
// is refused as well.

#include <QLocale>
#include <QString>

#include <optional>

namespace kvt::ui {

struct TypedNumber {
  enum class Problem { None, NoNumber, GroupSeparator, Ambiguous };
  std::optional<double> value;  // when Problem::None
  Problem problem = Problem::None;
  // For Ambiguous: the two readings, as the user would type each ("1500", "1,500").
  QString wholeReading;
  QString decimalReading;
};

// `text` without its surrounding blanks; the locale's minus sign is taken too.
TypedNumber ReadTypedNumber(const QString& text, const QLocale& locale);

// What is wrong with `typed`, in words that end a sentence starting with the
// text quoted: "has a group separator (.); type the number without one, ...".
QString TypedNumberProblemText(const TypedNumber& number, const QLocale& locale);

}  // namespace kvt::ui
