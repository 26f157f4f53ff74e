#pragma once
// Posts lines of InfluxDB line protocol to a write URL (see influx_target.h)
// and says what the server made of them.

#include <string>

#include "archive_net/influx_target.h"
#include "share/http_client.h"

namespace kvt {

struct InfluxWrite {
  enum class Outcome {
    Written,      // 2xx: the server took every line
    Refused,      // 4xx or 5xx: the server's own message in `message`
    Unreachable,  // no answer (refused connection, timeout, TLS...)
    Stopped,      // interrupted
  };
  Outcome outcome = Outcome::Unreachable;
  long status = 0;
  std::string message;  // for the user: "404 Not Found: database not found: \"kvt\""; never credentials
};

class InfluxWriter {
 public:
  explicit InfluxWriter(InfluxTarget target, PostTimeouts timeouts = {});

  // `lines`: whole lines, each ending with LF. One caller at a time.
  InfluxWrite Write(const std::string& lines, const std::function<bool()>& stopRequested = {});
  // From any thread: the running Write, and every later one, ends as stopped.
  void Interrupt() { client_.Interrupt(); }

  const InfluxTarget& Target() const { return target_; }

 private:
  const InfluxTarget target_;
  const PostTimeouts timeouts_;
  HttpClient client_;
};

// What a refusing server says: the "error" (2.x: "message") of its JSON
// answer, else the first line of its body; after the status and its phrase.
std::string InfluxRefusalText(const HttpAnswer& answer);

}  // namespace kvt
