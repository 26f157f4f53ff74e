// The connection to a modem's host by name: the name is looked up while the
// program's event loop goes on, and a lookup that fails or gets no answer
// in time is told and tried again like a refused connection.

#include "live/kiss_client.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/kiss_server.h"

namespace kvt {
namespace {

using namespace std::chrono_literals;

struct Events : LinkListener {
  int connected = 0;
  std::vector<std::string> lost;
  std::string bytes;
  void OnConnected() override { ++connected; }
  void OnBytes(std::span<const std::uint8_t> received) override { bytes.append(received.begin(), received.end()); }
  void OnLost(const std::string& why, std::chrono::seconds) override { lost.push_back(why); }
};

// A name service of the test's own: "modem.test" is 127.0.0.1, told only
// once the test lets it answer.
class SlowNameService {
 public:
  Resolver Lookup() {
    return [state = state_](const std::string&, const std::string& port) {
      std::unique_lock lock(state->mutex);
      state->answer.wait_for(lock, 10s, [&] { return state->answering; });
      return *NumericLookup("127.0.0.1", port);
    };
  }
  void Answer() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->answering = true;
    }
    state_->answer.notify_all();
  }
  ~SlowNameService() { Answer(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable answer;
    bool answering = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the client as the programs' event loops do, until `done` holds (false: it never did).
bool RunUntil(KissClient& client, const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    pollfd watched{client.Fd(), client.Events(), 0};
    const int ready = ::poll(&watched, client.Fd() >= 0 ? 1 : 0, 5);
    client.Step(ready > 0 ? watched.revents : 0, Clock::now());
  }
  return true;
}

TEST(KissClient, LooksUpANameWhileTheEventLoopGoesOn) {
  fixtures::KissServer modem;
  SlowNameService names;
  Events events;
  KissClient client("modem.test", std::to_string(modem.Port()), events, names.Lookup());

  client.Start();  // returns though the name service is silent
  EXPECT_EQ(client.State(), LinkState::Resolving);
  ASSERT_GE(client.Fd(), 0);
  EXPECT_FALSE(RunUntil(client, [&] { return client.State() != LinkState::Resolving; }, 100ms));

  names.Answer();
  ASSERT_TRUE(RunUntil(client, [&] { return events.connected == 1; }));
  ASSERT_TRUE(modem.Accept());
  const std::uint8_t frame[] = {0xC0, 0x00, 0x41, 0xC0};
  modem.Send(frame);
  ASSERT_TRUE(RunUntil(client, [&] { return events.bytes.size() == sizeof frame; }));
  EXPECT_TRUE(events.lost.empty());
}

TEST(KissClient, ALookupThatFailsOrGetsNoAnswerIsTriedAgain) {
  fixtures::KissServer modem;
  {
    Events events;
    const Resolver failing = [](const std::string&, const std::string&) {
      return LookupAnswer{{}, "Name or service not known"};
    };
    KissClient client("modem.test", std::to_string(modem.Port()), events, failing);
    client.Start();
    ASSERT_TRUE(RunUntil(client, [&] { return !events.lost.empty(); }));
    EXPECT_EQ(events.lost, std::vector<std::string>{"Name or service not known"});
    EXPECT_EQ(client.State(), LinkState::Waiting);
  }
  {
    SlowNameService names;
    Events events;
    KissClient client("modem.test", std::to_string(modem.Port()), events, names.Lookup());
    client.Start();
    client.Step(0, Clock::now() + 11s);  // past the lookup's time
    EXPECT_EQ(events.lost, std::vector<std::string>{"the name service did not answer"});
    EXPECT_EQ(client.State(), LinkState::Waiting);
    EXPECT_EQ(client.Fd(), -1);
    // The next try looks the name up anew, and this time it answers.
    names.Answer();
    client.Step(0, client.Deadline());
    ASSERT_TRUE(RunUntil(client, [&] { return events.connected == 1; }));
  }
}

}  // namespace
}  // namespace kvt
