#include "cli/settings_comment.h"

#include <fstream>

namespace kvt::cli {

std::string FirstLineOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line, '\n')) return {};
  // The window writes CR LF; a lone CR ends the line too.
  return line.substr(0, line.find('\r'));
}

}  // namespace kvt::cli
