#pragma once
// --audio: the frames of a sound card or a recording, demodulated by Dire
// Wolf, which the decoder runs itself, then received as --live receives
// them. --audio-list: the sound cards' capture devices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/output_stream.h"

namespace kvt::cli {

// The exit status, as ReceiveLive's; a recording read to its end is 0.
int ReceiveAudio(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out);

int ListAudioDevices(OutputStream& out);

}  // namespace kvt::cli
