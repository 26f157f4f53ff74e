#pragma once
// What `sync` makes of one answer of a SatNOGS DB's telemetry API, without
// the network (sync asks, this reads):
//
//   2xx  a page: {"next": URL or null, "results": [item, ...]}, or a bare
//        list of items whose next page a `Link: <URL>; rel="next"` header
//        names (import/api_export.h reads it, within its bounds, whole or not
//        at all); a relative URL is taken from the address asked
//   429  wait, as "Retry-After" says (seconds), then ask again
//   401, 403  the token was refused
//   3xx  the database has moved: its "Location", made whole
//   else refused
//
// Whatever the server sends, what is shown of it is one short line: DRF's
// {"detail": ...}, else the body with its white space made single spaces,
// cut to 200 bytes; a body nesting deeper than the export reader allows is
// not shown, only said.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/export_line.h"
#include "share/http_client.h"

namespace kvt {

struct DbAnswer {
  enum class Kind { Page, Wait, TokenRefused, Moved, Refused, BadAnswer };
  Kind kind = Kind::BadAnswer;
  std::string said;     // but a page: the status, its phrase and what the server said ("401 Unauthorized: ...")
  std::string problem;  // BadAnswer: what the page is not ("the answer is cut off after 10 bytes")
  std::optional<std::chrono::seconds> retryAfter;  // Wait, when the server says
  std::optional<std::string> location;             // Moved, when the server says: the new address, whole
  std::vector<ExportFrame> frames;                 // Page: in the page's order
  std::uint64_t unreadable = 0;                    // Page: items without a readable time or frame
  std::optional<std::string> next;                 // Page: the next page's address, whole
};

// `asked`: the address the answer came from (relative addresses are taken from it).
DbAnswer ReadDbAnswer(const HttpAnswer& answer, const std::string& asked);

// The target of the link whose relation is "next" in a Link header's value (RFC 8288).
std::optional<std::string> NextLinkOf(std::string_view header);

}  // namespace kvt
