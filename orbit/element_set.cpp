/*
 * Reads two-line element sets by fixed columns into ElementSet fields, refusing a set at the first
 * field that is missing, malformed or out of range. It also reads a file's text as a series of
 * such sets, each with an optional name line, and turns each set's line-relative error into one
 * naming the text's line. FormatUtc serves both UTC text forms.
 */
#include "base/trim.h"
#include "orbit/element_set.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kvt::orbit {
namespace {

// A field by its columns as the format counts them (1-based, both included).
std::string_view Columns(std::string_view line, int first, int last) {
  // ParseElementSet checks that both lines have 69 columns before any field is cut, so each substr
  // here stays within the line; columns 3 to 7 give substr(2, 5).
  return line.substr(first - 1, last - first + 1);
}

std::optional<double> Decimal(std::string_view field) {
  field = Trim(field);
  // from_chars takes no leading '+', so either sign is removed here and applied at the end; a
  // line-1 field such as " .00001234" or "-.00001234" reads this way.
  bool negative = false;
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  // The whole field must be used, so "1.5x" fails; fixed format refuses an exponent, and the
  // finiteness test refuses any inf or nan.
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<long> Whole(std::string_view field) {
  field = Trim(field);
  if (field.empty()) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || value < 0) return std::nullopt;
  return value;
}

// " 12345-3" is 0.12345e-3: a sign, digits after an assumed point, an exponent.
// A blank field is zero, as published sets leave the second derivative blank.
std::optional<double> AssumedPoint(std::string_view field) {
  field = Trim(field);
  if (field.empty()) return 0.0;
  bool negative = false;
  if (field.front() == '-' || field.front() == '+') {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.size() < 3) return std::nullopt;
  const char exponentSign = field[field.size() - 2];
  const char exponentDigit = field.back();
  if ((exponentSign != '-' && exponentSign != '+' && exponentSign != ' ') || exponentDigit < '0' ||
      exponentDigit > '9') {
    return std::nullopt;
  }
  const std::string_view digits = field.substr(0, field.size() - 2);
  double mantissa = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  std::string text = "0." + std::string(digits);
  std::from_chars(text.data(), text.data() + text.size(), mantissa);
  // For "-12345-3", the sign is removed, the digits are "12345", the exponent sign is '-' and the
  // digit is '3', giving -0.12345e-3 = -1.2345e-4; a blank exponent sign counts as plus, and
  // "00000-0" gives 0.
  const int exponent = (exponentSign == '-' ? -1 : 1) * (exponentDigit - '0');
  const double value = mantissa * std::pow(10.0, exponent);
  return negative ? -value : value;
}

int Checksum(std::string_view line) {
  int sum = 0;
  // Only columns 1 to 68 count, since column 69 holds the checksum itself; letters, blanks, points
  // and '+' add nothing, so "1 -05" sums 1 + 1 + 0 + 5 = 7.
  for (const char ch : line.substr(0, 68)) {
    if (ch >= '0' && ch <= '9') sum += ch - '0';
    if (ch == '-') sum += 1;
  }
  return sum % 10;
}

// Trailing CR, blanks and tabs are removed, so a CRLF line or one padded with blanks still counts
// 69 columns.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Days from 1970-01-01 to the first of January of `year` (proleptic Gregorian).
long DaysToYear(long year) {
  // Leap days are the multiples of 4, less those of 100, plus those of 400, among the years before
  // `year`, minus those before 1970; for 2000 that gives 30 × 365 + (484 − 477) = 10957.
  const long y = year - 1;
  return 365 * (year - 1970) + (y / 4 - y / 100 + y / 400) - (1969 / 4 - 1969 / 100 + 1969 / 400);
}

struct FieldRule {
  int line;  // 1 or 2
  int first;
  int last;
  double low;
  double high;  // included
  const char* what;
  double ElementSet::*target;
};

// Angles and the like, each read as a plain decimal and held to its range.
constexpr FieldRule kDecimalFields[] = {
    {2, 9, 16, 0, 180, "inclination", &ElementSet::inclinationDeg},
    {2, 18, 25, 0, 360, "right ascension of the node", &ElementSet::raanDeg},
    {2, 35, 42, 0, 360, "argument of perigee", &ElementSet::argumentOfPerigeeDeg},
    {2, 44, 51, 0, 360, "mean anomaly", &ElementSet::meanAnomalyDeg},
    {2, 53, 63, 0, 20, "mean motion", &ElementSet::meanMotionRevPerDay},
    {1, 34, 43, -1, 1, "first derivative of the mean motion", &ElementSet::meanMotionDot},
};

}  // namespace

ElementSetReading ParseElementSet(std::string_view line1, std::string_view line2, std::string_view name,
                                  ElementSetOptions options) {
  ElementSetReading reading;
  line1 = WithoutLineEnd(line1);
  line2 = WithoutLineEnd(line2);
  const std::string_view lines[] = {line1, line2};
  auto fail = [&](int line, const std::string& what) {
    reading.error = "line " + std::to_string(line) + ": " + what;
    return reading;
  };
  for (int i = 0; i < 2; ++i) {
    const std::string_view line = lines[i];
    if (line.size() < 69) {
      return fail(i + 1, "has " + std::to_string(line.size()) + " columns, an element line has 69");
    }
    if (line[0] != '1' + i || line[1] != ' ') return fail(i + 1, std::string("does not start with '") +
                                                                     static_cast<char>('1' + i) + " '");
    if (options.checkChecksums) {
      const int sum = Checksum(line);
      // Column 69 must be a digit equal to the sum of columns 1 to 68 modulo 10; setting
      // options.checkChecksums to false skips this test for both lines.
      if (line[68] < '0' || line[68] > '9' || line[68] - '0' != sum) {
        return fail(i + 1, std::string("checksum is '") + line[68] + "', the line's digits give " +
                               std::to_string(sum));
      }
    }
  }
  ElementSet set;
  const auto norad1 = Whole(Columns(line1, 3, 7));
  const auto norad2 = Whole(Columns(line2, 3, 7));
  if (!norad1) return fail(1, "no satellite number in columns 3 to 7");
  if (!norad2) return fail(2, "no satellite number in columns 3 to 7");
  if (*norad1 != *norad2) {
    return fail(2, "satellite " + std::to_string(*norad2) + " follows a line 1 of satellite " +
                       std::to_string(*norad1));
  }
  set.norad = *norad1;

  const auto year = Whole(Columns(line1, 19, 20));
  const auto day = Decimal(Columns(line1, 21, 32));
  if (!year) return fail(1, "no epoch year in columns 19 and 20");
  // Two-digit years 57 to 99 are 1957 to 1999, and 00 to 56 are 2000 to 2056, so "26" is 2026.
  const long fullYear = *year < 57 ? 2000 + *year : 1900 + *year;
  const double daysInYear = DaysToYear(fullYear + 1) - DaysToYear(fullYear);
  // The day of year counts from 1 with a fraction, so a 366-day year allows values from 1 up to,
  // but not including, 367.
  if (!day || *day < 1 || *day >= daysInYear + 1) {
    return fail(1, "epoch day '" + std::string(Trim(Columns(line1, 21, 32))) + "' is no day of " +
                       std::to_string(fullYear));
  }
  // Day 1.5 is noon on the first of January: (1.5 − 1) × 86400 s is added to that day's midnight.
  set.epoch = static_cast<double>(DaysToYear(fullYear)) * kSecondsPerDay + (*day - 1) * kSecondsPerDay;

  for (const FieldRule& rule : kDecimalFields) {
    const std::string_view field = Columns(lines[rule.line - 1], rule.first, rule.last);
    const auto value = Decimal(field);
    if (!value || *value < rule.low || *value > rule.high) {
      char range[64];
      std::snprintf(range, sizeof range, "%g to %g", rule.low, rule.high);
      return fail(rule.line, std::string(rule.what) + " '" + std::string(Trim(field)) + "' (columns " +
                                 std::to_string(rule.first) + " to " + std::to_string(rule.last) +
                                 ") is no number from " + range);
    }
    set.*rule.target = *value;
  }
  // The table's range admits a mean motion of exactly 0, which is refused here.
  if (set.meanMotionRevPerDay <= 0) return fail(2, "mean motion must be above zero");

  const std::string_view eccentricity = Columns(line2, 27, 33);
  const auto eccentricityDigits = Whole(eccentricity);
  // Seven digits with an assumed leading point, so "0012345" is 0.0012345; a blank at either end
  // shortens the trimmed field, and a blank inside makes Whole fail.
  if (!eccentricityDigits || Trim(eccentricity).size() != 7) {
    return fail(2, "eccentricity '" + std::string(eccentricity) + "' (columns 27 to 33) is no 7 digits");
  }
  set.eccentricity = static_cast<double>(*eccentricityDigits) * 1e-7;

  const auto dotDot = AssumedPoint(Columns(line1, 45, 52));
  if (!dotDot) return fail(1, "second derivative of the mean motion (columns 45 to 52) cannot be read");
  const auto bstar = AssumedPoint(Columns(line1, 54, 61));
  if (!bstar) return fail(1, "drag term (columns 54 to 61) cannot be read");
  set.meanMotionDotDot = *dotDot;
  set.bstar = *bstar;

  name = Trim(WithoutLineEnd(name));
  // A name line written with a leading "0 " keeps only what follows it.
  if (name.size() >= 2 && name[0] == '0' && name[1] == ' ') name = Trim(name.substr(2));
  set.name = std::string(name);
  set.line1 = std::string(line1.substr(0, 69));
  set.line2 = std::string(line2.substr(0, 69));
  reading.set = std::move(set);
  return reading;
}

ElementFileReading ParseElementFile(std::string_view text) {
  ElementFileReading reading;
  std::vector<std::pair<int, std::string_view>> lines;  // number, text; blank lines left out
  int number = 0;
  // Lines are split at '\n' only, and a CR left at the end is stripped when the set is read; blank
  // lines are dropped but still numbered, so errors name the text's own lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    ++number;
    if (!Trim(line).empty()) lines.emplace_back(number, line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (number > 0 && !lines.empty() && lines.front().second.substr(0, 3) == "\xEF\xBB\xBF") {
    lines.front().second.remove_prefix(3);
  }
  auto startsWith = [](std::string_view line, char digit) {
    return line.size() >= 2 && line[0] == digit && line[1] == ' ';
  };
  for (std::size_t i = 0; i < lines.size();) {
    std::string_view name;
    if (!startsWith(lines[i].second, '1')) {
      name = lines[i].second;
      if (++i == lines.size()) {
        reading.error = "line " + std::to_string(lines[i - 1].first) + ": a name line with no element lines after it";
        break;
      }
    }
    if (!startsWith(lines[i].second, '1')) {
      reading.error = "line " + std::to_string(lines[i].first) + ": no line 1 of an element set";
      break;
    }
    if (i + 1 == lines.size() || !startsWith(lines[i + 1].second, '2')) {
      const int at = i + 1 == lines.size() ? lines[i].first : lines[i + 1].first;
      reading.error = "line " + std::to_string(at) + ": line 1 of an element set without its line 2";
      break;
    }
    ElementSetReading one = ParseElementSet(lines[i].second, lines[i + 1].second, name);
    if (!one.set) {
      // "line 2: ..." of the set, told as the file's line.
      const bool second = one.error.rfind("line 2", 0) == 0;
      reading.error = "line " + std::to_string(lines[i + (second ? 1 : 0)].first) + one.error.substr(6);
      break;
    }
    reading.sets.push_back(std::move(*one.set));
    i += 2;
  }
  // One bad set drops every set read before it; a text with no kept lines gets the error "no
  // element set in it".
  if (!reading.error.empty()) reading.sets.clear();
  else if (reading.sets.empty()) reading.error = "no element set in it";
  return reading;
}

namespace {
std::string FormatUtc(UnixTime t, bool milliseconds) {
  // Rounding comes before the split so a carry reaches the seconds: 59.9996 s rounded to the
  // millisecond becomes 60.000 and prints as the next minute with .000.
  const double rounded = milliseconds ? std::floor(t * 1000.0 + 0.5) / 1000.0 : std::floor(t + 0.5);
  const auto seconds = static_cast<std::time_t>(std::floor(rounded));
  const int ms = static_cast<int>(std::lround((rounded - std::floor(rounded)) * 1000.0)) % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  if (milliseconds) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ms);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  }
  return text;
}
}  // namespace

std::string UtcText(UnixTime t) { return FormatUtc(t, false); }
std::string UtcTextMs(UnixTime t) { return FormatUtc(t, true); }

}  // namespace kvt::orbit
