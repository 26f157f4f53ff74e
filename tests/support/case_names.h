#pragma once
// Names for the cases of a table-driven test: the case's `name` with every
// character that GoogleTest does not take in a test name turned into '_'.
// And a case printed by its name where GoogleTest shows a failing case:
// a test's namespace takes it with `using fixtures::PrintTo;`.

#include <cctype>
#include <ostream>
#include <string>

namespace kvt::fixtures {

struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
      name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
  }
};

template <typename Case>
  requires requires(const Case& c) { *static_cast<std::ostream*>(nullptr) << c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace kvt::fixtures
