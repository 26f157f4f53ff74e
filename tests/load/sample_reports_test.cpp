// The bundled sample pass decodes to its committed reports, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "load/load_log.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

TEST(SampleReports, AreTheCommittedOnesByteForByte) {
  fixtures::TempFolder folder;
  const std::string samples = KVT_SAMPLES;
  std::filesystem::copy_file(samples + "/pass.kss", folder.File("pass.kss"));

  LogFramer framer;
  LoadHost host;  // the switch on, no comment, "." as decimal mark: as the sample's reports were made
  const LoadSummary summary = LoadLog(framer, folder.File("pass.kss"), host);

  ASSERT_TRUE(summary.reportsWritten);
  EXPECT_EQ(summary.recordCount, 120);
  EXPECT_EQ(folder.Read("pass.tlm"), fixtures::ReadFile(samples + "/pass.tlm"));
  EXPECT_EQ(folder.Read("pass.csv"), fixtures::ReadFile(samples + "/pass.csv"));
}

}  // namespace
}  // namespace kvt
