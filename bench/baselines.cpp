/*
 * Writes text to files in two ways and reads files whole, for the benchmarks' yardsticks. Each
 * write throws std::runtime_error when the file cannot be opened or a write is short. FileCloser
 * puts the FILE handle in a unique_ptr, so fclose runs on every path, the throws included.
 */
#include "baselines.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>


namespace kvt::bench {
namespace {
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

void WritePlain(const std::string& path, const std::string& text) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
    throw std::runtime_error("cannot write " + path);
  }
}

void WriteByLines(const std::string& path, const std::string& text) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line is written whole even without a newline. For "ab\ncd" the first pass finds 2
    // and writes "ab\n". The second finds nothing, clamps to size-1 = 4 and writes "cd".
    const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    if (std::fwrite(text.data() + start, 1, end - start, file.get()) != end - start) {
      throw std::runtime_error("cannot write " + path);
    }
    start = end;
  }
}

// No error is raised when the file cannot be opened; the result is then empty.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kvt::bench
