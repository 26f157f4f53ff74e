/*
 * Formats doubles without the locale. ScaledDigits prints the magnitude with to_chars in
 * scientific form at 15 significant digits, moves the decimal point by the wanted places and
 * rounds half up on the digit string itself. The public formatters then add the sign and the
 * decimal mark; values that are not finite go to FormatRoundTrip.
 */
#include "base/number_format.h"

#include <charconv>
#include <cmath>

namespace kvt {
namespace {

constexpr int kSignificantDigits = 15;

// |value| * 10^decimals rounded half away from zero, as decimal digits. The
// value is first taken at 15 significant digits, so 8.165 (stored as
// 8.16499999999999914...) counts as 8.165 and rounds up.
std::string ScaledDigits(double value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, kSignificantDigits - 1);
  // text is "d.dddddddddddddde+XX"
  std::string digits;
  const char* p = text;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  int exponent = 0;
  const char* exponentStart = p + 1;
  if (*exponentStart == '+') ++exponentStart;  // from_chars takes no plus sign
  // For 8.165 the text is "8.16500000000000e+00": digits "816500000000000", exponent 0.
  std::from_chars(exponentStart, result.ptr, exponent);

  // value = digits * 10^(exponent - 14); scaled = digits * 10^shift.
  const int shift = exponent - (kSignificantDigits - 1) + decimals;
  // For 8.165 at two places, shift is 0 - 14 + 2 = -12: the kept digits are "816", and the first
  // dropped digit, '5', rounds them to "817".
  if (shift >= 0) {
    digits.append(static_cast<std::size_t>(shift), '0');
  } else {
    const int dropped = -shift;
    // At exactly 15 dropped, digits[0] still decides: 0.006 at two places drops all 15, rounds up
    // from '6' and yields "1", so it prints "0.01".
    if (dropped > kSignificantDigits) return "0";
    const bool roundUp = digits[kSignificantDigits - dropped] >= '5';
    digits.resize(kSignificantDigits - dropped);
    if (roundUp) {
      int i = static_cast<int>(digits.size()) - 1;
      // Carries through trailing nines; when every kept digit was 9, or none was kept, a leading 1
      // is added ("999" becomes "1000").
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits.insert(digits.begin(), '1');
      }
    }
  }
  const auto firstNonZero = digits.find_first_not_of('0');
  return firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
}

std::string Sign(double value, const std::string& digits) {
  // A negative value that rounds to "0" gets no sign, so -0.001 prints "0.00", not "-0.00".
  return (value < 0 && digits != "0") ? "-" : "";
}

}  // namespace

std::string FormatTwoDecimals(double value, std::string_view decimalMark) {
  if (!std::isfinite(value)) return FormatRoundTrip(value);
  std::string digits = ScaledDigits(value, 2);
  const std::string sign = Sign(value, digits);
  // Pads to three digits so there is a whole part: 0.05 gives "5", padded to "005", printed
  // "0.05".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  const std::size_t point = digits.size() - 2;
  return sign + digits.substr(0, point) + std::string(decimalMark) + digits.substr(point);
}

std::string FormatWholeNumber(double value) {
  if (!std::isfinite(value)) return FormatRoundTrip(value);
  const std::string digits = ScaledDigits(value, 0);
  return Sign(value, digits) + digits;
}

std::string FormatRoundTrip(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace kvt
