// kvt-import-memory DECODER FOLDER: the import's peak memory per export line.
// Writes two exports of the database's four-field form into FOLDER (each
// frame heard by two stations a second apart, newest first), a small one and
// one of 2,000,000 lines, imports each with `DECODER --no-reports --import`
// and prints the peak memory (ru_maxrss) of each process, the memory each
// further line costs, and the ratio of the two peaks.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spawn.h"

namespace {

constexpr std::int64_t kSmallLines = 20000;
constexpr std::int64_t kLargeLines = 2000000;

// "2024-03-10 09:53:03" for seconds after 2024-03-10 00:00:00 UTC.
std::string Time(std::int64_t second) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-03-%02lld %02lld:%02lld:%02lld", static_cast<long long>(10 + second / 86400),
                static_cast<long long>(second / 3600 % 24), static_cast<long long>(second / 60 % 60),
                static_cast<long long>(second % 60));
  return text;
}

void WriteExport(const std::string& path, std::int64_t lines) {
  if (std::filesystem::exists(path)) return;
  std::ofstream out(path, std::ios::binary);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // A telemetry-sized frame whose last bytes count the frames.
  for (std::int64_t line = lines; line-- > 0;) {
    const std::int64_t frame = line / 2;
    std::string hex = "A4A6A8A6A4A460AE6C9E9A9C8A6103F0";
    for (int i = 0; i < 20; ++i) {
      const auto byte = static_cast<unsigned>((frame >> (8 * (i % 4))) + i) & 0xFF;
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    out << Time(frame * 3 + line % 2) << '|' << hex << "||Station_" << (line % 2) << "\r\n";
  }
}

// The peak memory in kilobytes of one import, or -1.
long ImportPeak(const std::string& decoder, const std::string& exportPath, const std::string& log) {
  std::filesystem::remove(log);
  const pid_t child = kvt::bench::SpawnQuiet({decoder, "--no-reports", "--import", exportPath, log});
  if (child < 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::filesystem::remove(log);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvt-import-memory DECODER FOLDER\n");
    return 2;
  }
  const std::string decoder = argv[1];
  const std::string folder = argv[2];
  WriteExport(folder + "/import-small.csv", kSmallLines);
  WriteExport(folder + "/import-large.csv", kLargeLines);
  const long small = ImportPeak(decoder, folder + "/import-small.csv", folder + "/import-small.kss");
  const long large = ImportPeak(decoder, folder + "/import-large.csv", folder + "/import-large.kss");
  if (small < 0 || large < 0) {
    std::fprintf(stderr, "kvt-import-memory: an import failed\n");
    return 1;
  }
  const double export_mb = static_cast<double>(std::filesystem::file_size(folder + "/import-large.csv")) / 1e6;
  std::printf("import peak memory: %lld lines %ld KB, %lld lines (%.0f MB) %ld KB; ratio large/small %.2f\n",
              static_cast<long long>(kSmallLines), small, static_cast<long long>(kLargeLines), export_mb, large,
              static_cast<double>(large) / static_cast<double>(small));
  std::printf("peak memory per line: %.1f bytes on the large export (%.1f bytes per further line)\n",
              1024.0 * static_cast<double>(large) / static_cast<double>(kLargeLines),
              1024.0 * static_cast<double>(large - small) / static_cast<double>(kLargeLines - kSmallLines));
  return 0;
}
