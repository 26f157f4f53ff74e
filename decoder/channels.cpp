#include "decoder/channels.h"

namespace kvt {

// Plain IEEE arithmetic, one rounding per operation: the build keeps the
// compiler from fusing this into a multiply-add.
double ChannelValue(int channel, std::uint8_t raw) {
  const ChannelInfo& info = Channels[channel];
  return static_cast<double>(raw) * info.Factor + info.Offset;
}

}  // namespace kvt
