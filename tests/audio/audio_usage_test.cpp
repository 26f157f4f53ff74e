// The audio options on the command line: what does not go together is a
// usage error, told before any Dire Wolf is started.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/program_run.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

// Each case gives the arguments passed to the decoder and errPart, a piece that must appear
// somewhere in its error output; the rest of the message is not compared.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string errPart;
};

// Each case breaks one rule: --baud or --start without --audio, a baud other than 1200 or 9600,
// --live with --audio, a --start that is not a time, a LOG given with --audio, or --start for a
// sound card.
const UsageCase kUsageCases[] = {
    {"baud without audio", {"--baud", "9600", "pass.kss"}, "go with --audio"},
    {"start without audio", {"--start", "2024-03-09T07:05:03", "pass.kss"}, "go with --audio"},
    {"a baud rate Dire Wolf is not run at", {"--audio", "pass.wav", "--baud", "4800"}, "1200 or 9600"},
    {"live and audio", {"--live", "localhost:8001", "--audio", "default"}, "do not go together"},
    {"a start that is no time", {"--audio", "pass.wav", "--start", "yesterday"}, "--start must be a UTC time"},
    {"a log too", {"--audio", "default", "pass.kss"}, "--audio takes no LOG"},
    {"a start for a sound card", {"--audio", "default", "--start", "2024-03-09T07:05:03"}, "goes with a recording"},
};

using fixtures::PrintTo;
class AudioUsage : public testing::TestWithParam<UsageCase> {};

// Exit status 2 marks the usage error. The folder must stay empty, so nothing may be written
// before the arguments are rejected.
TEST_P(AudioUsage, IsAUsageError) {
  const fixtures::TempFolder folder;
  const clitest::ProgramRun run = clitest::RunDecoder(GetParam().arguments, folder.Path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find(GetParam().errPart), std::string::npos) << run.err;
  EXPECT_TRUE(folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioUsage, testing::ValuesIn(kUsageCases), fixtures::CaseName());

}  // namespace
}  // namespace kvt
