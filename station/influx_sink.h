#pragma once
// --influx on a live reception: each telemetry frame received goes to
// InfluxDB through the pusher's queue on disk; when the reception ends the
// pusher has a moment to push what waits, and the last news tells how many
// were pushed and how many wait.

#include <memory>
#include <string>
#include <vector>

#include "archive_net/influx_live_pusher.h"
#include "station/reception_engine.h"

namespace kvt {

class InfluxSink : public ReceptionSink {
 public:
  explicit InfluxSink(std::unique_ptr<InfluxLivePusher> pusher) : pusher_(std::move(pusher)) {}

  std::string_view Name() const override { return "influx"; }
  void FrameReceived(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) override {
    pusher_->Submit(receivedMs, ax25);
  }
  void Close() override;
  std::vector<std::string> TakeNews() override;

 private:
  std::unique_ptr<InfluxLivePusher> pusher_;
  std::vector<std::string> last_;  // the pusher's last news and its counts, once closed
};

}  // namespace kvt
