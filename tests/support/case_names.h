#pragma once
// Names for the cases of a table-driven test: the case's `name` with every
// character that GoogleTest does not take in a test name turned into '_'.

#include <cctype>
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

}  // namespace kvt::fixtures
