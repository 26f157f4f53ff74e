// One answer of the telemetry API read: its status, its words, its page.

#include "archive_net/db_answer.h"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/trim.h"
#include "import/api_export.h"
#include "import/frame_export.h"

namespace kvt {
namespace {

// Turns one HttpAnswer of the telemetry API into a DbAnswer. ReadDbAnswer sorts by status: 2xx
// goes to ReadPage, which checks the body, collects its frames through ReadApiPage and takes the
// next page's address from the body's "next" or from the Link header. Other statuses get a short
// SaidText line, plus a retry time or a new location. SaidText streams the body through
// ErrorWords, so a deeply nested body is only counted, never built. Every relative address is
// resolved by Resolved against the address asked.
constexpr std::size_t kLongestShown = 200;  // bytes of a server's words in a message
constexpr std::size_t kMiB = 1024 * 1024;
// The messages below write 32 literally, so a change of kMaxJsonDepth must change them too.
static_assert(kMaxJsonDepth == 32, "the texts name the depth");

// ASCII-only lowercasing that ignores the locale; every other byte passes unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The text on one line: each run of white space or control characters one
// space, cut to kLongestShown bytes and "...".
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    // Stops once one byte past the cap is kept, so a long body is never copied whole; that extra
    // byte is how the check after the loop knows the text was cut.
    if (line.size() > kLongestShown) break;
    const auto byte = static_cast<unsigned char>(c);
    // Bytes above space except DEL are kept, so UTF-8 bytes survive; leading blanks are dropped,
    // and each run of blanks or controls becomes one space.
    if (byte > 0x20 && byte != 0x7F) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  // E.g. 250 visible bytes stop at 201 kept and come back as the first 200 plus "...".
  if (line.size() > kLongestShown) return line.substr(0, kLongestShown) + "...";
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// What an error body says: DRF's {"detail": "..."} (or "error", "message"),
// read as events so that no depth of nesting costs more than a count.
class ErrorWords : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The first of the members found, in the order of kKeys.
  const std::string* Words() const {
    // found_ is indexed like kKeys, so "detail" wins over "error" and "error" over "message",
    // whatever their order in the body.
    for (const auto& found : found_) {
      if (found) return &*found;
    }
    return nullptr;
  }
  bool TooDeep() const { return tooDeep_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool string(string_t& text) override {
    // Only string values directly inside a top-level object count; key_ is the last depth-1 key,
    // strings at depth 1 of a top-level array are ignored, and of duplicate keys the first value
    // is kept.
    if (depth_ == 1 && topIsObject_) {
      for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (key_ == kKeys[i] && !found_[i]) found_[i] = std::move(text);
      }
    }
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  // Returning false ends the parse quietly, so a body that is no JSON simply yields no words.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  static constexpr std::array<std::string_view, 3> kKeys{"detail", "error", "message"};

  bool Open(bool object) {
    if (depth_ == 0) topIsObject_ = object;
    // Refusing to open a container past kMaxJsonDepth stops the parse at once and records why, so
    // the parse never goes deeper than that.
    if (depth_ >= kMaxJsonDepth) {
      tooDeep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool topIsObject_ = false;
  bool tooDeep_ = false;
  std::string key_;
  std::array<std::optional<std::string>, kKeys.size()> found_;
};

// "429 Too Many Requests: Request was throttled."
std::string SaidText(const HttpAnswer& answer) {
  std::string said = std::to_string(answer.status);
  if (const std::string reason = OneLine(answer.reason); !reason.empty()) said += " " + reason;
  if (answer.status >= 300 && answer.status < 400) return said;  // the body of a redirect is for browsers
  ErrorWords words;
  // A strict parse without comments; a syntax error reaches parse_error, whose false ends it
  // without an exception.
  nlohmann::json::sax_parse(answer.body, &words, nlohmann::json::input_format_t::json, true, false);
  if (words.TooDeep()) return said + " (its answer nests lists and objects more than 32 deep)";
  // The first line of the found words; when that is empty or nothing was found, OneLine's cut of
  // the whole body is shown instead.
  std::string shown = words.Words() ? FirstLineOf(*words.Words()) : std::string();
  if (shown.empty()) shown = OneLine(answer.body);
  return shown.empty() ? said : said + ": " + shown;
}

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// `reference` as an address of its own, taken from `asked` where it is relative.
std::optional<std::string> Resolved(const std::string& asked, const std::string& reference) {
  // A NUL would cut the c_str() handed to libcurl, so such a reference is refused rather than read
  // as a shorter address.
  if (reference.empty() || reference.find('\0') != std::string::npos) return std::nullopt;
  Url url(curl_url(), curl_url_cleanup);
  // Setting the whole URL a second time on a handle that already holds `asked` makes libcurl
  // resolve `reference` relative to it; an absolute reference replaces it.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, asked.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string whole(text);
  curl_free(text);
  return whole;
}

// Callers always pass lower-case names.
std::optional<std::string> Header(const HttpAnswer& answer, const char* name) {
  const auto found = answer.headers.find(name);
  if (found == answer.headers.end()) return std::nullopt;
  return found->second;
}

std::string SizeText(std::size_t bytes) {
  // E.g. 2,097,152 bytes prints "2 MiB", while 1,500,000 prints "1500000 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Where the body's first byte that is not blank is (after a byte order mark), counted from 1.
std::size_t FirstByte(std::string_view body) {
  const std::size_t mark = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // An all-blank body has no such byte: npos + 1 wraps to 0.
  return body.find_first_not_of(" \t\r\n", mark) + 1;
}

// Why a body is no page; empty when it is one.
std::string PageProblem(const HttpAnswer& answer, const ApiPage& page) {
  switch (page.broken) {
    case ApiPage::Break::CutOff:
      return "the answer is cut off after " + std::to_string(answer.body.size()) + " bytes";
    case ApiPage::Break::Syntax:
      // A syntax error at the very first non-blank byte means the body is not JSON at all, so its
      // text is shown instead of a position.
      if (page.brokenAt == FirstByte(answer.body)) return "the answer is no JSON (" + OneLine(answer.body) + ")";
      return "the answer is broken JSON at byte " + std::to_string(page.brokenAt);
    case ApiPage::Break::TooDeep:
      return "the answer nests lists and objects more than 32 deep";
    case ApiPage::Break::TooLong:
      return "the answer holds a JSON value longer than " + SizeText(kMaxJsonValueBytes);
    case ApiPage::Break::None:
      break;
  }
  if (page.shape == ApiPage::Shape::NoPage) return "the answer is no page of telemetry (no \"results\" list)";
  if (page.shape == ApiPage::Shape::Page && page.next == ApiPage::Next::NotUrl) return "the page's \"next\" is no URL";
  return {};
}

DbAnswer ReadPage(const HttpAnswer& answer, const std::string& asked) {
  DbAnswer read;
  // Every failure clears the frames already collected, so a BadAnswer never carries a partial
  // page.
  const auto bad = [&](std::string problem) {
    read.kind = DbAnswer::Kind::BadAnswer;
    read.problem = std::move(problem);
    read.frames.clear();
    return std::move(read);
  };
  if (answer.bodyCut) return bad("the answer is longer than " + SizeText(answer.body.size()));
  if (!LooksLikeApiJson(answer.body)) return bad("the answer is empty");

  // Frames are appended in page order as the reader streams them.
  const ApiPage page = ReadApiPage(answer.body, [&](ExportFrame&& frame) { read.frames.push_back(std::move(frame)); });
  if (std::string problem = PageProblem(answer, page); !problem.empty()) return bad(std::move(problem));
  read.kind = DbAnswer::Kind::Page;
  read.unreadable = page.contents.badLines;
  // The body's "next" says; a body that says nothing leaves it to the Link header.
  if (page.shape == ApiPage::Shape::Page && page.next == ApiPage::Next::Url) {
    read.next = Resolved(asked, page.nextUrl);
    if (!read.next) return bad("the page's \"next\" is no URL");
  } else if (page.shape == ApiPage::Shape::List || page.next == ApiPage::Next::Missing) {
    if (const auto link = Header(answer, "link")) {
      if (const auto target = NextLinkOf(*link)) {
        read.next = Resolved(asked, *target);
        if (!read.next) return bad("the Link header's next page is no URL");
      }
    }
  }
  return read;
}

}  // namespace

std::optional<std::string> NextLinkOf(std::string_view header) {
  // <URL>; rel="next"; title="x", <URL2>; rel=prev
  for (std::size_t at = header.find('<'); at != std::string_view::npos; at = header.find('<', at)) {
    const std::size_t close = header.find('>', at);
    // An unclosed "<" ends the search with no link.
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view target = header.substr(at + 1, close - at - 1);
    // Its parameters: up to the comma that starts the next link (outside quotes).
    std::size_t end = close + 1;
    // Commas inside quoted parameter values, e.g. title="a, b", do not end the link.
    for (bool quoted = false; end < header.size() && (quoted || header[end] != ','); ++end) {
      if (header[end] == '"') quoted = !quoted;
    }
    std::string_view parameters = header.substr(close + 1, end - close - 1);
    while (!parameters.empty()) {
      const std::size_t semicolon = std::min(parameters.find(';'), parameters.size());
      const std::string_view parameter = Trim(parameters.substr(0, semicolon), " \t");
      parameters.remove_prefix(std::min(semicolon + 1, parameters.size()));
      const std::size_t equals = parameter.find('=');
      // Parameters without "=" or with a name other than rel (in any case) are skipped.
      if (equals == std::string_view::npos || Lower(Trim(parameter.substr(0, equals), " \t")) != "rel") continue;
      std::string_view relations = Trim(parameter.substr(equals + 1), " \t");
      if (relations.size() >= 2 && relations.front() == '"' && relations.back() == '"') {
        relations = relations.substr(1, relations.size() - 2);
      }
      // A space-separated list of relation types.
      for (std::size_t from = 0; from < relations.size();) {
        const std::size_t space = std::min(relations.find(' ', from), relations.size());
        // rel="prev next" and rel=NEXT both match; the first link with next among its relations
        // wins.
        if (Lower(relations.substr(from, space - from)) == "next") return std::string(target);
        from = space + 1;
      }
    }
    // The next "<" is searched from the link's ending comma, so a "<" inside its quoted parameters
    // is never taken for a new link.
    at = end;
  }
  return std::nullopt;
}

DbAnswer ReadDbAnswer(const HttpAnswer& answer, const std::string& asked) {
  if (answer.status >= 200 && answer.status < 300) return ReadPage(answer, asked);
  DbAnswer read;
  read.said = SaidText(answer);
  if (answer.status == 429) {
    read.kind = DbAnswer::Kind::Wait;
    if (const auto header = Header(answer, "retry-after")) {
      std::int64_t seconds = -1;
      // Only a plain non-negative count of seconds with nothing after it is taken; an HTTP date or
      // "12s" leaves retryAfter empty while the kind stays Wait.
      const auto [end, error] = std::from_chars(header->data(), header->data() + header->size(), seconds);
      if (error == std::errc() && end == header->data() + header->size() && seconds >= 0) {
        read.retryAfter = std::chrono::seconds(seconds);
      }
    }
  } else if (answer.status == 401 || answer.status == 403) {
    read.kind = DbAnswer::Kind::TokenRefused;
  } else if (answer.status >= 300 && answer.status < 400) {
    read.kind = DbAnswer::Kind::Moved;
    // A Location that cannot be resolved leaves location empty; the kind stays Moved.
    if (const auto location = Header(answer, "location")) read.location = Resolved(asked, *location);
  } else {
    read.kind = DbAnswer::Kind::Refused;
  }
  return read;
}

}  // namespace kvt
