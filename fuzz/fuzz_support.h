#pragma once
// What the fuzz targets share: a broken promise aborts, so libFuzzer keeps
// the input; a folder of this process for the targets that need files.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "decoder/frame_layout.h"
#include "decoder/record_table.h"

namespace kvt::fuzz {

inline void Expect(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// A folder of this process, in memory where the system has such a folder:
// emptying a file on disk with every run would make the file system write
// it out each time.
class Workspace {
 public:
  Workspace() {
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / "kvt-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // Every file of the folder goes.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }

 private:
  std::string folder_;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// CSV lines, counting only line ends outside quoted fields.
inline std::size_t CsvLineCount(const std::string& csv) {
  std::size_t lines = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    if (csv[i] == '"') quoted = !quoted;
    if (!quoted && csv.compare(i, 2, "\r\n") == 0) ++lines;
  }
  return lines;
}

// What every decoded record promises, and the slots around them.
inline void CheckRecords(const RecordTable& records) {
  for (int n = 1; n <= records.Count(); ++n) {
    const TelemetryRecord record = records.Record(n);
    Expect(record.hexDump.size() == 54, "a hex dump has 54 characters");
    Expect(record.timestamp.size() < kFrameCapacity, "a timestamp fits in a frame");
    Expect(record.edac >= 0 && record.edac <= 65535, "EDAC is 0..65535");
    Expect(record.statusLow >= 0 && record.statusLow <= 255, "status byte 1 is 0..255");
    Expect(record.statusHigh >= 0 && record.statusHigh <= 255, "status byte 2 is 0..255");
    Expect(std::all_of(record.values.begin(), record.values.end(), [](double v) { return std::isfinite(v); }),
           "values are finite");
  }
  Expect(records.Record(0) == TelemetryRecord{}, "slot 0 reads as empty");
  Expect(records.Record(records.Count() + 1) == TelemetryRecord{}, "the slot above the count reads as empty");
}

}  // namespace kvt::fuzz
