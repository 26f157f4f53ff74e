/*
 * Turns the --influx option into a running InfluxDB pusher, or into an error message for the
 * caller to print.
 */
#include "cli/live_influx.h"

#include <cstdlib>

namespace kvt::cli {

std::unique_ptr<InfluxLivePusher> StartInfluxPush(const CommandLine::Live& live, const RunSettings& settings,
                                                  std::string& error) {
  // Without --influx, both the result and `error` stay empty, and the caller reads that as no
  // pusher being wanted.
  if (!live.influxUrl) return nullptr;
  // Empty counts as not set.
  const char* token = std::getenv("INFLUX_TOKEN");
  const InfluxTargetParse target = ParseInfluxTarget(
      *live.influxUrl, token != nullptr && token[0] != '\0' ? std::optional<std::string>(token) : std::nullopt,
      "$INFLUX_TOKEN");
  if (!target.target) {
    error = "--influx: " + target.error;
    return nullptr;
  }
  const std::string folder = DefaultInfluxQueueFolder();
  if (folder.empty()) {
    error = "--influx: no folder for the queue (neither XDG_DATA_HOME nor HOME is set)";
    return nullptr;
  }
  // A constructor failure becomes the error message instead of an exception.
  try {
    return std::make_unique<InfluxLivePusher>(*target.target, settings.comment, folder);
  } catch (const std::exception& failure) {
    error = "--influx: " + std::string(failure.what());
    return nullptr;
  }
}

}  // namespace kvt::cli
