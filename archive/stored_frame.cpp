#include "archive/stored_frame.h"

#include <algorithm>
#include <array>

#include "archive/archive_store.h"
#include "decoder/frame_layout.h"

namespace kvt {
namespace {

// AX.25 positions are frame positions less the command byte and the 1-based count.
constexpr int kAx25Payload = kPayloadPosition - 2;

// The header our station and the usual modems give a telemetry frame: RADIRO
// (SSID byte 0x60), ZVORIN (0x61, the last address), UI control, no layer 3.
constexpr std::array<std::uint8_t, kAx25Payload> UsualHeader() {
  std::array<std::uint8_t, kAx25Payload> header{};
  for (int i = 0; i < kCallsignLength; ++i) {
    header[kDestinationPosition - 2 + i] = static_cast<std::uint8_t>(kTelemetryDestination[i] << 1);
    header[kSourcePosition - 2 + i] = static_cast<std::uint8_t>(kTelemetrySource[i] << 1);
  }
  header[kDestinationPosition - 2 + kSsidOffset] = 0x60;
  header[kSourcePosition - 2 + kSsidOffset] = 0x61;
  header[kControlPosition - 2] = kControlUi;
  header[kProtocolPosition - 2] = kNoLayer3;
  return header;
}

}  // namespace

std::span<const std::uint8_t> StoredFrame(std::span<const std::uint8_t> ax25) {
  static constexpr std::array<std::uint8_t, kAx25Payload> kUsual = UsualHeader();
  if (ax25.size() >= kUsual.size() && std::equal(kUsual.begin(), kUsual.end(), ax25.begin())) return ax25.subspan(kAx25Payload);
  return ax25;
}

std::vector<std::uint8_t> UsualTelemetryAx25(const Payload& payload) {
  constexpr auto kHeader = UsualHeader();
  std::vector<std::uint8_t> ax25(kHeader.size() + payload.size());
  std::copy(payload.begin(), payload.end(), std::copy(kHeader.begin(), kHeader.end(), ax25.begin()));
  return ax25;
}

}  // namespace kvt
