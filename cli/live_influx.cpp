#include "cli/live_influx.h"

#include <cstdio>
#include <cstdlib>

#include "base/program.h"

namespace kvt::cli {
namespace {

void Say(const std::string& text) {
  std::fprintf(stderr, "%s: influx: %s\n", kDecoderProgramName.data(), text.c_str());
}

}  // namespace

std::unique_ptr<InfluxLivePusher> StartInfluxPush(const CommandLine::Live& live, const RunSettings& settings,
                                                  std::string& error) {
  if (!live.influxUrl) return nullptr;
  const char* token = std::getenv("INFLUX_TOKEN");
  const InfluxTargetParse target = ParseInfluxTarget(
      *live.influxUrl, token != nullptr && token[0] != '\0' ? std::optional<std::string>(token) : std::nullopt);
  if (!target.target) {
    error = "--influx: " + target.error;
    return nullptr;
  }
  const std::string folder = DefaultInfluxQueueFolder();
  if (folder.empty()) {
    error = "--influx: no folder for the queue (neither XDG_DATA_HOME nor HOME is set)";
    return nullptr;
  }
  try {
    return std::make_unique<InfluxLivePusher>(*target.target, settings.comment, folder);
  } catch (const std::exception& failure) {
    error = failure.what();
    return nullptr;
  }
}

void TellInfluxPush(InfluxLivePusher* pusher) {
  if (!pusher) return;
  for (const std::string& message : pusher->TakeMessages()) Say(message);
}

void StopInfluxPush(InfluxLivePusher* pusher) {
  if (!pusher) return;
  pusher->Stop();
  TellInfluxPush(pusher);
  const LivePushCounts counts = pusher->Counts();
  Say(std::to_string(counts.pushed) + " records pushed" +
      (counts.dropped > 0 ? ", " + std::to_string(counts.dropped) + " refused" : std::string()) +
      (counts.queued > 0 ? ", " + std::to_string(counts.queued) + " wait in the queue for the next start"
                         : std::string()));
}

}  // namespace kvt::cli
