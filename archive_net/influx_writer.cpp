// One POST of line protocol, and the server's answer in the user's words.

#include "archive_net/influx_writer.h"

#include <nlohmann/json.hpp>

namespace kvt {

std::string InfluxRefusalText(const HttpAnswer& answer) {
  std::string text = std::to_string(answer.status);
  if (!answer.reason.empty()) text += " " + answer.reason;
  std::string said;
  // 1.x answers {"error": "..."}, 2.x {"code": "...", "message": "..."}.
  const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  if (json.is_object()) {
    // "error" is tried before "message", and the first that holds a string wins: 404 Not Found
    // with {"error": "database not found"} gives "404 Not Found: database not found".
    for (const char* key : {"error", "message"}) {
      if (json.contains(key) && json[key].is_string()) {
        said = FirstLineOf(json[key].get<std::string>());
        break;
      }
    }
  }
  if (said.empty()) said = FirstLineOf(answer.body);
  return said.empty() ? text : text + ": " + said;
}

InfluxWriter::InfluxWriter(InfluxTarget target, PostTimeouts timeouts)
    : target_(std::move(target)), timeouts_(timeouts) {}

InfluxWrite InfluxWriter::Write(const std::string& lines, const std::function<bool()>& stopRequested) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = target_.writeUrl;
  request.headers = target_.headers;
  request.body = lines;
  request.timeouts = timeouts_;
  request.stopRequested = stopRequested;
  const HttpAnswer answer = client_.Exchange(request);

  InfluxWrite write;
  write.status = answer.status;
  // Interruption is checked first, so a stopped request is Stopped whatever status it got. Status
  // 0 means no answer, and every other status outside 2xx, 1xx and 3xx included, is Refused.
  if (answer.interrupted) {
    write.outcome = InfluxWrite::Outcome::Stopped;
    write.message = "stopped";
  } else if (answer.status == 0) {
    write.outcome = InfluxWrite::Outcome::Unreachable;
    write.message = "no answer from " + target_.shownUrl + ": " + answer.failure;
  } else if (answer.status >= 200 && answer.status < 300) {
    write.outcome = InfluxWrite::Outcome::Written;
  } else {
    write.outcome = InfluxWrite::Outcome::Refused;
    write.message = InfluxRefusalText(answer);
  }
  return write;
}

}  // namespace kvt
