/*
 * Reads the decimal mark from a locale object built from the environment, and leaves the process
 * locale as it is.
 */
#include "cli/locale_decimal_mark.h"

#include <langinfo.h>
#include <locale.h>

#include <memory>
#include <type_traits>

namespace kvt::cli {
namespace {

struct LocaleFree {
  void operator()(std::remove_pointer_t<locale_t>* locale) const { freelocale(locale); }
};

}  // namespace

std::string LocaleDecimalMark() {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> numeric(
      newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr)));
  if (!numeric) return ".";
  const char* mark = nl_langinfo_l(RADIXCHAR, numeric.get());
  // The mark is copied into the returned string before `numeric` frees the locale that owns it.
  return (mark != nullptr && *mark != '\0') ? mark : ".";
}

}  // namespace kvt::cli
