#pragma once
// --live HOST:PORT: frames from a modem, decoded as they come, recorded into
// a log with --record, shared with --share, until a stop signal.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/output_stream.h"

namespace kvt::cli {

// A modem the program runs itself (Dire Wolf on audio): its descriptors join
// the reception's loop, and it times the frames.
class OwnModem {
 public:
  virtual ~OwnModem() = default;
  // Adds what it waits for; `connected`: the reception has its KISS port.
  // True when it must step again at once, whatever comes.
  virtual bool Watch(std::vector<pollfd>& fds, bool connected) = 0;
  virtual void Step(std::span<const pollfd> fds, bool connected) = 0;
  // The time of a frame handed over now, in milliseconds since 1970.
  virtual std::int64_t NowMs() = 0;
  // It is handing over the last it had (a recording's end): the connection's end is no loss.
  virtual bool Ending() = 0;
  // All it had to give was received (a recording's end): the reception ends well.
  virtual bool Finished(bool connected) = 0;
  // Why the reception cannot go on, in our words.
  virtual std::optional<std::string> Failure() = 0;
  // What it receives from, for the archive's source ("audio plughw:1,0").
  virtual std::string Name() const = 0;
  // What the user should see (the audio level, a restart), oldest first.
  virtual std::vector<std::string> TakeNews() = 0;
};

// Runs the reception; the exit status: 0 when a stop signal ended it (or
// `modem` finished, or `over` said so), 2 when the log or the sharing queue
// could not be used or the log not written.
int ReceiveLive(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out,
                OwnModem* modem = nullptr, const std::function<bool()>& over = {});

// A line for the user on standard error, under the decoder's name (standard
// output may carry the records as JSON).
void Say(const std::string& text);

}  // namespace kvt::cli
