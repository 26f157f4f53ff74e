#pragma once
// Frames of other stations that share the channel with the satellite:
// position reports, status texts and another satellite's binary beacon.

#include "tools/frame_kit.h"
#include "tools/random_source.h"

namespace kvt::logmaker {

// The body of one such frame, chosen at random.
Bytes OtherStationFrameBody(RandomSource& random);

}  // namespace kvt::logmaker
