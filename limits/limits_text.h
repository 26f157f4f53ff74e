#pragma once
// Red and yellow limits per channel, as limits.ini holds them:
//
//   [channel.3]          ; Base Temp
//   yellow_high = 45
//   red_high = 60
//
// Sections [channel.1] to [channel.7]; keys red_low, yellow_low,
// yellow_high, red_high, any of them, each once per channel, running in that
// order where given; finite numbers with a decimal point; lines starting
// with ';' or '#' are comments; a UTF-8 byte order mark at the start is
// skipped, as editors write one.

#include <string>
#include <string_view>

#include "limits/channel_limits.h"

namespace kvt {

// The limits of a file's text; `error` names the first line that cannot be
// taken, and then there are no limits at all: a file is never taken in part.
Limits ParseLimits(std::string_view text, std::string& error);

// The text of a limits file that ParseLimits reads back as `limits`: numbers
// with a decimal point, the keys of each section in the order above. The
// lines of `existing` (the file as it was) other than its limits are kept,
// comments included, and a channel's limits take the place of its old ones;
// a channel new to the file gets a section of its own at the end, with its
// name and unit as a comment. Without `existing`, or when it cannot be read,
// the file is written afresh.
std::string FormatLimits(const Limits& limits, std::string_view existing = {});

}  // namespace kvt
