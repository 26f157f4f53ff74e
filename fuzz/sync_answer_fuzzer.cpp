// Any answer of the telemetry API as sync reads it (archive_net/db_answer.h):
//
//   byte 0         bit 0: the body was cut at the client's limit
//   bytes 1 and 2  the status, 100 to 599
//   then           header lines "name: value" up to an empty line, the body
//
// It never crashes or hangs, what is shown of the server's words is one
// short line, and every frame kept is one a log can hold. A broken promise
// aborts, so libFuzzer keeps the input.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive_net/db_answer.h"
#include "decoder/station_log.h"
#include "fuzz/fuzz_support.h"

using namespace kvt;
using fuzz::Expect;

namespace {

constexpr std::string_view kAsked = "https://db.example.org/api/telemetry/?satellite=99999&start=2024-03-06T07%3A05%3A03.250Z";

// No line end or other control character, and short: what a message may carry.
bool OneShortLine(const std::string& text, std::size_t longest) {
  return text.size() <= longest &&
         std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

HttpAnswer AnswerOf(const std::uint8_t* data, std::size_t size) {
  HttpAnswer answer;
  answer.bodyCut = (data[0] & 1) != 0;
  answer.status = 100 + (data[1] | (data[2] << 8)) % 500;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t blank = rest.find("\n\n");
  std::string_view head = rest.substr(0, std::min(blank, rest.size()));
  answer.body = blank == std::string_view::npos ? std::string() : std::string(rest.substr(blank + 2));
  // As the client keeps them: names in lower case, values trimmed; the first line the reason.
  bool first = true;
  while (!head.empty()) {
    const std::size_t end = std::min(head.find('\n'), head.size());
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(std::min(end + 1, head.size()));
    if (first) {
      answer.reason = std::string(line);
      first = false;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    answer.headers[name] = std::string(value);
  }
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const HttpAnswer answer = AnswerOf(data, size);
  const DbAnswer read = ReadDbAnswer(answer, std::string(kAsked));

  const bool success = answer.status >= 200 && answer.status < 300;
  Expect((read.kind == DbAnswer::Kind::Page || read.kind == DbAnswer::Kind::BadAnswer) == success,
         "a 2xx is a page or a bad answer, nothing else is");
  Expect(read.kind != DbAnswer::Kind::Wait || answer.status == 429, "only a 429 asks to wait");
  Expect(read.kind != DbAnswer::Kind::Moved || answer.status / 100 == 3, "only a 3xx has moved");
  Expect(OneShortLine(read.said, 3 + 1 + 203 + 2 + 203 + 60), "the server's words in one short line");
  Expect(OneShortLine(read.problem, 60 + 203 + 2), "a bad answer said in one short line");
  Expect(read.kind == DbAnswer::Kind::Page || (read.frames.empty() && !read.next), "only a page has frames and a next");
  for (const ExportFrame& frame : read.frames) {
    Expect(!frame.ax25.empty() && frame.ax25.size() <= kMaxImportedFrameBytes, "a frame a log can hold");
    Expect(frame.receivedMs >= static_cast<std::int64_t>(kEarliestReceptionMs) &&
               frame.receivedMs < static_cast<std::int64_t>(kLatestReceptionMs),
           "a time a log can hold");
  }
  return 0;
}
