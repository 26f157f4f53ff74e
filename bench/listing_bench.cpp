// kvt-listing-bench ARCHIVE: the record table's reads on a large archive, as
// the mission view's table makes them: the listing in time order opened, pages
// of 256 rows read from all over it (as a scroll bar dragged through it), then
// the listing sorted by a channel value (on the table's sorting thread) and
// pages read from that. Prints the times and the memory each step added
// (resident set, /proc/self/statm), and what the table's page cache holds at
// most (16 pages of 256 rows).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive/record_listing.h"

namespace {

using namespace kvt;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPageRows = 256;
constexpr int kPages = 200;
constexpr std::size_t kCachedPages = 16;

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Pages spread evenly over the listing; the rows read, for the memory of a page cache.
bool ReadPages(RecordListing& listing, const char* what) {
  std::vector<ArchivedRecord> rows;
  const auto start = Clock::now();
  std::size_t read = 0;
  for (int p = 0; p < kPages; ++p) {
    const std::uint64_t first = listing.Count() / kPages * static_cast<std::uint64_t>(p);
    if (const std::string error = listing.Rows(first, kPageRows, rows); !error.empty()) {
      std::fprintf(stderr, "kvt-listing-bench: %s\n", error.c_str());
      return false;
    }
    read += rows.size();
  }
  std::printf("  %-34s %8.2f ms per page of %zu rows (%d pages from all over it, %zu rows)\n", what,
              Ms(start) / kPages, kPageRows, kPages, read);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: kvt-listing-bench ARCHIVE\n", stderr);
    return 2;
  }
  const double startMb = ResidentMb();
  std::string error;
  auto start = Clock::now();
  auto listing = RecordListing::Open(argv[1], {}, {}, {}, error);
  if (!listing) {
    std::fprintf(stderr, "kvt-listing-bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("  time order opened:                 %8.1f ms, %llu rows, +%.1f MB\n", Ms(start),
              static_cast<unsigned long long>(listing->Count()), ResidentMb() - startMb);
  if (!ReadPages(*listing, "time order:")) return 1;

  // What the table's cache holds at most, made of pages as read.
  std::vector<std::vector<ArchivedRecord>> cache(kCachedPages);
  const double beforeCacheMb = ResidentMb();
  for (std::size_t p = 0; p < kCachedPages; ++p) listing->Rows(p * 1000 * kPageRows, kPageRows, cache[p]);
  std::printf("  page cache (%zu pages):              +%.1f MB; all told since the start: +%.1f MB\n", kCachedPages,
              ResidentMb() - beforeCacheMb, ResidentMb() - startMb);

  start = Clock::now();
  auto sorted = RecordListing::Open(argv[1], {}, {ListingKey::Channel, 2, true}, {}, error);
  if (!sorted) {
    std::fprintf(stderr, "kvt-listing-bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("  sorted by Base Temp (descending):  %8.1f ms on the sorting thread, +%.1f MB since the start\n",
              Ms(start), ResidentMb() - startMb);
  if (!ReadPages(*sorted, "sorted:")) return 1;

  ListingFilter filter;
  filter.crossingOnly = true;
  filter.limits[2].yellowHigh = 15.0;
  start = Clock::now();
  auto crossing = RecordListing::Open(argv[1], {}, {}, filter, error);
  if (!crossing) {
    std::fprintf(stderr, "kvt-listing-bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("  crossing a limit only (Base Temp > 15): %6.1f ms, %llu rows\n", Ms(start),
              static_cast<unsigned long long>(crossing->Count()));
  ListingFilter text;
  text.text = "vk3";
  start = Clock::now();
  auto stations = RecordListing::Open(argv[1], {}, {}, text, error);
  if (!stations) {
    std::fprintf(stderr, "kvt-listing-bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("  text filter \"vk3\" (stations, times):  %6.1f ms, %llu rows\n", Ms(start),
              static_cast<unsigned long long>(stations->Count()));
  std::printf("  resident memory at the end: +%.1f MB since the start\n", ResidentMb() - startMb);
  return 0;
}
