#pragma once
// The decimal mark the user's locale asks for (LC_ALL, LC_NUMERIC, LANG).

#include <string>

namespace kvt::cli {

// "." when the locale cannot be had. The process locale is left alone.
std::string LocaleDecimalMark();

}  // namespace kvt::cli
