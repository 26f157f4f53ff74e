// kvt-make-archive --records N [--seed S] ARCHIVE: fills a new archive with N
// telemetry records of passes as the stations of a mission hear them (a pass
// of about 150 records every 100 minutes, the next station for each pass, a
// second station 1 s later on every fifth), through the store's own batches.
// kvt-make-archive --size ARCHIVE: its bytes on disk per record.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/archive_store.h"
#include "tools/frame_kit.h"
#include "tools/pass_model.h"
#include "tools/random_source.h"

namespace {

using namespace kvt;

// 2010-01-01 00:00:00 UTC.
constexpr std::int64_t kStartMs = 1262304000000;
constexpr std::uint64_t kRecordsPerBatch = 1'000'000;
// Pass p goes to kStations[p % 3], and its second reception to the next name: pass 0 to DL1ABC
// then OK2XYZ, pass 2 to VK3QRP then DL1ABC.
constexpr const char* kStations[] = {"DL1ABC", "OK2XYZ", "VK3QRP"};

int Fail(const std::string& text) {
  std::fprintf(stderr, "kvt-make-archive: %s\n", text.c_str());
  return 2;
}

int PrintSize(const std::string& path) {
  OpenedArchive opened = ArchiveStore::Open(path, OpenMode::ReadOnly);
  if (!opened.store) return Fail(opened.error);
  ArchiveStats stats;
  if (const std::string error = opened.store->Stats(stats); !error.empty()) return Fail(error);
  // Dividing by records clamped to at least 1 makes an empty archive print 0.0 rather than divide
  // by zero.
  std::printf("  %llu records (%llu receptions) in %llu bytes: %.1f bytes per record (goal: at most 80)\n",
              static_cast<unsigned long long>(stats.records), static_cast<unsigned long long>(stats.receptions),
              static_cast<unsigned long long>(stats.fileBytes),
              static_cast<double>(stats.fileBytes) / static_cast<double>(std::max<std::uint64_t>(stats.records, 1)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --size is taken only as the sole option. Any other argument that is not a flag with its value
  // becomes the path, and the last one wins.
  if (argc == 3 && std::string_view(argv[1]) == "--size") return PrintSize(argv[2]);
  std::uint64_t records = 0;
  std::uint64_t seed = 1;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--records" || arg == "--seed") && i + 1 < argc) {
      (arg == "--records" ? records : seed) = std::strtoull(argv[++i], nullptr, 10);
    } else {
      path = arg;
    }
  }
  // strtoull gives 0 for text without digits, so a bad --records count ends here with the usage
  // text.
  if (records == 0 || path.empty()) {
    std::fputs("Usage: kvt-make-archive --records N [--seed S] ARCHIVE\n       kvt-make-archive --size ARCHIVE\n", stderr);
    return 2;
  }
  OpenedArchive opened = ArchiveStore::Open(path);
  if (!opened.store) return Fail(opened.error);
  ArchiveStore& store = *opened.store;

  logmaker::RandomSource random(seed);
  std::string error;
  // The batch is begun only when a record is due, after each commit, so no empty batch is left
  // open once the count is reached.
  std::optional<ArchiveStore::Batch> batch;
  Reception reception;
  reception.source = "kvt-make-archive";
  std::uint64_t made = 0;
  std::int64_t passStartMs = kStartMs;
  for (std::uint64_t pass = 0; made < records; ++pass) {
    logmaker::PassModel model(random);
    const int frames = 120 + static_cast<int>(random.Below(60));
    const bool twoStations = pass % 5 == 0;
    double seconds = 0;
    // made counts records, not receptions: a two-station record adds two receptions but counts
    // once. The loop may stop in mid-pass.
    for (int i = 0; i < frames && made < records; ++i, ++made) {
      if (!batch) {
        batch.emplace(store.Begin(error));
        if (!error.empty()) return Fail(error);
      }
      seconds += random.Between(4.0, 6.0);
      reception.timeMs = passStartMs + static_cast<std::int64_t>(seconds * 1000);
      reception.ax25 = logmaker::TelemetryAx25(model.TelemetryAt(seconds));
      reception.station = kStations[pass % 3];
      // Both receptions of a frame share this offset, the record's index.
      reception.offset = static_cast<std::int64_t>(made);
      if (error = batch->Add(reception); !error.empty()) return Fail(error);
      if (twoStations) {
        reception.station = kStations[(pass + 1) % 3];
        *reception.timeMs += 1000;
        if (error = batch->Add(reception); !error.empty()) return Fail(error);
      }
      // made is only incremented after this body, so index 999999, the millionth record, commits
      // the batch.
      if ((made + 1) % kRecordsPerBatch == 0) {
        if (error = batch->Commit(); !error.empty()) return Fail(error);
        batch.reset();
      }
    }
    passStartMs += 100 * 60'000 + static_cast<std::int64_t>(random.Below(600'000));
  }
  if (batch && (error = batch->Commit(), !error.empty())) return Fail(error);
  return PrintSize(path);
}
