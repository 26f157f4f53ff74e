#pragma once
// A batch of lines posted so that a line the server refuses for good never
// holds back the others. A batch refused for good (400, 413, 422: a line it
// cannot read, a field that has another type there, too much at once) is
// halved and each half posted again, until the refused lines stand alone and
// are left out. InfluxDB 1.x writes the other lines of a batch it answers
// "400 partial write"; a server may as well write none of them. A line posted
// twice is the same point twice, so both end alike. When the server says every line was
// dropped ("dropped=N" of N lines), the batch is not halved.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "archive_net/influx_writer.h"

namespace kvt {

struct BatchWrite {
  // Written: every line was taken or refused for good. Otherwise the answer
  // that stopped it (no answer, a refused token, a missing database, 5xx, a
  // stop): some lines may have been taken, and the whole batch may go again.
  InfluxWrite write;
  struct Refused {
    std::size_t line;    // its index in the batch
    long status;         // the answer to the post that left it out
    std::string reason;  // the server's words (InfluxWrite::message)
  };
  std::vector<Refused> refused;  // the lines refused for good, in order
};

// Lines the server can never take as they are: posting them again would not help.
bool RefusedForGood(long status);

// `lines`: each a whole line ending with LF.
BatchWrite WriteBatch(InfluxWriter& writer, const std::vector<std::string>& lines,
                      const std::function<bool()>& stopRequested = {});

}  // namespace kvt
