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

// The start of a SatNOGS observation's recording, from its file name
// ("satnogs_1234567_2024-03-09T07-05-03.ogg", any folder), in milliseconds since 1970.
std::optional<std::int64_t> SatnogsRecordingStart(std::string_view path);

int ListAudioDevices(OutputStream& out);

}  // namespace kvt::cli
