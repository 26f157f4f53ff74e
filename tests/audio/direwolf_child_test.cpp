// Dire Wolf started, configured and ended by us: it listens where we said,
// says why it cannot go on, and never outlives the process that started it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "audio/direwolf_modem.h"
#include "base/unique_fd.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace kvt {
namespace {

using sharetest::WaitUntil;

// Reads Dire Wolf's output until `condition` holds or a generous while passed.
template <typename Condition>
bool ReadUntil(DirewolfModem& modem, Condition condition) {
  return WaitUntil([&] {
    pollfd watched{modem.OutputFd(), POLLIN, 0};
    ::poll(&watched, 1, 50);
    modem.ReadOutput();
    return condition();
  });
}

// The process is gone, or a zombie nobody waits for any more: it runs no longer.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z" || name != "(direwolf)";
}

bool Connects(int port) {
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TEST(DirewolfChild, ListensOnTheChosenPortAndEndsWithItsObject) {
  pid_t pid = -1;
  {
    DirewolfModem modem(DirewolfSetup{});
    ASSERT_EQ(modem.Error(), "");
    pid = modem.Pid();
    ASSERT_TRUE(ReadUntil(modem, [&] { return modem.Output().KissReady(); })) << modem.Output().LastWords();
    EXPECT_TRUE(Connects(modem.KissPort()));
  }
  EXPECT_TRUE(Gone(pid));
}

TEST(DirewolfChild, EndsWhenItsAudioEnds) {
  DirewolfModem modem(DirewolfSetup{});
  ASSERT_TRUE(ReadUntil(modem, [&] { return modem.Output().KissReady(); }));
  modem.EndAudio();
  ASSERT_TRUE(WaitUntil([&] { return !modem.Running(); }));
  EXPECT_EQ(modem.ExitStatus(), 0);
}

TEST(DirewolfChild, DiesWithTheProcessThatStartedItEvenOnSigkill) {
  const fixtures::TempFolder folder;  // for the configuration a killed starter cannot remove
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    ::close(fds[0]);
    ::setenv("TMPDIR", folder.Path().c_str(), 1);
    DirewolfModem modem(DirewolfSetup{});
    // A process of the test keeps Dire Wolf's pipes open, so that only the
    // tie to its starter can end it, not the end of its audio.
    const pid_t pids[2] = {modem.Pid(), ::fork()};
    if (pids[1] == 0) {
      ::pause();
      ::_exit(0);
    }
    [[maybe_unused]] const ssize_t wrote = ::write(fds[1], pids, sizeof pids);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t pids[2] = {-1, -1};
  ASSERT_EQ(::read(fds[0], pids, sizeof pids), static_cast<ssize_t>(sizeof pids));
  ::close(fds[0]);
  const pid_t direwolf = pids[0];
  ASSERT_GT(direwolf, 0);
  ASSERT_FALSE(Gone(direwolf));
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  EXPECT_TRUE(WaitUntil([&] { return Gone(direwolf); }));
  ::kill(pids[1], SIGKILL);
  ::kill(direwolf, SIGKILL);  // only when the test failed
}

TEST(DirewolfChild, ADeviceThatIsNotThereGivesDirewolfsOwnWords) {
  DirewolfSetup setup;
  setup.device = "plughw:9,0";
  DirewolfModem modem(setup);
  ASSERT_EQ(modem.Error(), "");
  ASSERT_TRUE(ReadUntil(modem, [&] { return modem.Output().GaveUp(); })) << modem.Output().LastWords();
  EXPECT_NE(modem.Output().LastWords().find("Could not open audio device plughw:9,0"), std::string::npos);
}

TEST(DirewolfChild, AMissingDirewolfIsToldWithWhatToInstall) {
  const fixtures::TempFolder empty;
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", empty.Path().c_str(), 1);
  DirewolfModem modem(DirewolfSetup{});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_NE(modem.Error().find("apt install direwolf"), std::string::npos) << modem.Error();
}

}  // namespace
}  // namespace kvt
