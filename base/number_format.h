#pragma once
// Number texts of the reports and the window. Never uses the process locale:
// the decimal mark is always passed in.

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt {

// Pattern "0.00": the value taken at 15 significant digits, then rounded in
// decimal to two places, half away from zero (8.165 -> "8.17").
std::string FormatTwoDecimals(double value, std::string_view decimalMark);

// A whole number without decimal mark ("123"); values are rounded the same way.
std::string FormatWholeNumber(double value);

// Shortest text that reads back as the same double, with "." ("8.165", "95").
std::string FormatRoundTrip(double value);

}  // namespace kvt
