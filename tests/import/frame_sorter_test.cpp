// Sorting in runs on disk gives the order sorting in memory gives, and
// leaves no file behind.

#include "import/frame_sorter.h"

#include <gtest/gtest.h>

#include <random>

#include "import/frame_export.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

TEST(FrameSorter, RunsOnDiskGiveTheOrderOfMemory) {
  fixtures::TempFolder folder;
  // A fixed seed makes the frames, and any failure, the same on every run.
  std::mt19937 random(7);
  std::vector<ExportFrame> frames;
  for (int i = 0; i < 5000; ++i) {
    ExportFrame frame;
    // 5000 frames over 600 times, 500 ms apart, put about eight frames at each time, so the check
    // also covers the order of equal times.
    frame.receivedMs = 1709967903000 + static_cast<std::int64_t>(random() % 600) * 500;  // many equal times
    // A length of 1 to 40 of the frame's own index byte makes frames at equal times tell apart and
    // gives the runs frames of different sizes.
    frame.ax25.assign(1 + random() % 40, static_cast<std::uint8_t>(i));
    frames.push_back(frame);
  }
  std::vector<ExportFrame> expected = frames;
  // A stable sort, so the sorter must keep equal times in the order in which they were added.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const ExportFrame& a, const ExportFrame& b) { return a.receivedMs < b.receivedMs; });

  // Run sizes from a single byte up to kDefaultRunBytes, each of which must give exactly the order
  // in memory.
  for (const std::size_t runBytes : {std::size_t{1}, std::size_t{4096}, std::size_t{100000}, kDefaultRunBytes}) {
    {
      // The sorter lives only in this block, so the folder is checked after it has been destroyed.
      FrameSorter sorter(folder.File("p.kss"), runBytes);
      // Add gives a falsy result on success; each frame is a copy of the one in frames, moved in.
      for (ExportFrame frame : frames) ASSERT_FALSE(sorter.Add(std::move(frame)));
      std::vector<ExportFrame> sorted;
      // Drain hands over the frames in order to the callback, which returns true to go on.
      ASSERT_FALSE(sorter.Drain([&](const ExportFrame& frame) {
        sorted.push_back(frame);
        return true;
      }));
      EXPECT_EQ(sorted, expected) << runBytes;
    }
    // Whatever files the sorter wrote must be gone once it is destroyed.
    EXPECT_TRUE(folder.Names().empty()) << runBytes;
  }
}

}  // namespace
}  // namespace kvt
