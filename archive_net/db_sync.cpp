// Pages of a SatNOGS DB's telemetry API, fetched and added one transaction each.

#include "archive_net/db_sync.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "archive/archive_time.h"
#include "import/api_item.h"
#include "share/credentials.h"

namespace kvt {
namespace {

constexpr std::size_t kLargestPage = 64 * 1024 * 1024;

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

Url ParsedUrl(const std::string& text) {
  Url url(curl_url(), curl_url_cleanup);
  if (url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) url.reset();
  return url;
}

std::string Part(const Url& url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (!url || curl_url_get(url.get(), part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// The URL for messages and the archive: without user name and password.
std::string Shown(const std::string& text) { return UrlForMessages(text); }

// Scheme, host and port: where a request goes.
std::string Origin(const std::string& text) {
  const Url url = ParsedUrl(text);
  if (!url) return {};
  return Part(url, CURLUPART_SCHEME) + "://" + Part(url, CURLUPART_HOST) + ":" +
         Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string Escaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  if (escaped == nullptr) return text;
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The status, its phrase and what the server said: DRF's {"detail": ...}, else the body's first line.
std::string AnswerText(const HttpAnswer& answer) {
  std::string text = std::to_string(answer.status);
  if (!answer.reason.empty()) text += " " + answer.reason;
  std::string said;
  const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  if (json.is_object()) {
    for (const char* key : {"detail", "error", "message"}) {
      if (json.contains(key) && json[key].is_string()) {
        said = FirstLineOf(json[key].get<std::string>());
        break;
      }
    }
  }
  if (said.empty() && !json.is_discarded()) said = FirstLineOf(json.dump());
  if (said.empty()) said = FirstLineOf(answer.body);
  return said.empty() ? text : text + ": " + said;
}

// Sleeps `wait`, in short steps so that a stop ends it; false when stopped.
bool Wait(std::chrono::seconds wait, const SyncOptions& options) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (options.stopRequested && options.stopRequested()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
  }
  return !(options.stopRequested && options.stopRequested());
}

void Say(const SyncOptions& options, const std::string& text) {
  if (options.say) options.say(text);
}

struct Page {
  const nlohmann::json* results = nullptr;
  std::optional<std::string> next;
  std::string problem;  // not a page
};

Page ReadPage(const nlohmann::json& json) {
  Page page;
  if (json.is_array()) {  // an API without paging: everything at once
    page.results = &json;
    return page;
  }
  if (!json.is_object() || !json.contains("results") || !json["results"].is_array()) {
    page.problem = "the answer is no page of telemetry (no \"results\" list)";
    return page;
  }
  page.results = &json["results"];
  if (json.contains("next") && json["next"].is_string()) {
    page.next = json["next"].get<std::string>();
  } else if (json.contains("next") && !json["next"].is_null()) {
    page.problem = "the page's \"next\" is no URL";
  }
  return page;
}

}  // namespace

std::string SyncStateKey(const std::string& base, long norad) {
  return "db sync " + base + " " + std::to_string(norad);
}

std::string NormalisedBase(const std::string& base) {
  const Url url = ParsedUrl(base);
  const std::string scheme = Part(url, CURLUPART_SCHEME);
  if (!url || (scheme != "http" && scheme != "https") || !Part(url, CURLUPART_QUERY).empty()) return {};
  std::string normalised = base;
  while (normalised.ends_with('/')) normalised.pop_back();
  return normalised;
}

SyncResult SyncFromDatabase(ArchiveStore& store, const SyncOptions& options) {
  SyncResult result;
  const auto fail = [&](SyncResult::Outcome outcome, std::string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
  };
  const std::string base = NormalisedBase(options.base);
  if (base.empty()) {
    return fail(SyncResult::Outcome::BadAnswer,
                "the database URL must be http:// or https:// without a query: " + Shown(options.base));
  }
  const std::string shownBase = NormalisedBase(Shown(base));
  const std::string key = SyncStateKey(shownBase, options.norad);
  const std::string source = "db " + shownBase;

  std::string error;
  const std::optional<std::string> state = store.State(key, &error);
  if (!error.empty()) return fail(SyncResult::Outcome::ArchiveFailed, error);
  const std::optional<std::int64_t> syncedUpTo = state ? Number(*state) : std::nullopt;
  std::optional<std::int64_t> start = options.sinceMs;
  if (!start && syncedUpTo) start = *syncedUpTo + 1;

  std::string url = base + "/api/telemetry/?satellite=" + std::to_string(options.norad);
  if (start) url += "&start=" + Escaped(IsoTime(*start));
  Say(options, "fetching " + Shown(url));

  HttpClient client;
  HttpRequest request;
  request.headers = {"Accept: application/json"};
  if (options.token) request.headers.push_back("Authorization: Token " + *options.token);
  request.timeouts = options.timeouts;
  request.keptBody = kLargestPage;
  request.stopRequested = options.stopRequested;

  std::optional<std::int64_t> newest = syncedUpTo;
  int waits = 0;
  while (true) {
    request.url = url;
    const HttpAnswer answer = client.Exchange(request);
    if (answer.interrupted) return fail(SyncResult::Outcome::Stopped, "stopped");
    if (answer.status == 0) {
      return fail(SyncResult::Outcome::Unreachable, "no answer from " + shownBase + ": " + answer.failure);
    }
    if (answer.status == 429) {
      if (++waits > options.mostWaits) {
        return fail(SyncResult::Outcome::Refused, "the database still answers " + AnswerText(answer) + " after " +
                                                      std::to_string(options.mostWaits) + " waits; try again later");
      }
      std::chrono::seconds wait = options.waitWithoutRetryAfter;
      if (const auto header = answer.headers.find("retry-after"); header != answer.headers.end()) {
        if (const auto seconds = Number(header->second); seconds && *seconds >= 0) {
          wait = std::chrono::seconds(*seconds);
        }
      }
      wait = std::min(wait, options.longestWait);
      Say(options,
          "the database asks to wait (" + AnswerText(answer) + "); waiting " + std::to_string(wait.count()) + " s");
      if (!Wait(wait, options)) return fail(SyncResult::Outcome::Stopped, "stopped");
      continue;
    }
    waits = 0;
    if (answer.status == 401 || answer.status == 403) {
      return fail(SyncResult::Outcome::TokenRefused,
                  options.token ? "the database refused the token: " + AnswerText(answer)
                                : "the database refused the request without a token (give one with --token T): " +
                                      AnswerText(answer));
    }
    if (answer.status < 200 || answer.status >= 300) {
      return fail(SyncResult::Outcome::Refused, "the database answered " + AnswerText(answer));
    }
    if (answer.bodyCut) return fail(SyncResult::Outcome::BadAnswer, "a page of more than 64 MiB from " + Shown(url));
    const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
    const Page page = ReadPage(json);
    if (!page.problem.empty()) return fail(SyncResult::Outcome::BadAnswer, page.problem + ": " + Shown(url));

    // The whole page in one transaction; on the last one, how far the sync got.
    ArchiveStore::Batch batch = store.Begin(error);
    std::uint64_t frames = 0;
    for (const nlohmann::json& item : *page.results) {
      const ExportLine line = ReadApiItem(item);
      if (line.kind != ExportLine::Kind::Frame) {
        ++result.unreadable;
        continue;
      }
      const ExportFrame& frame = line.frame;
      if (error.empty()) {
        error = batch.Add(Reception{frame.receivedMs, frame.ax25, frame.observer, source, frame.receivedMs});
      }
      newest = std::max(newest.value_or(frame.receivedMs), frame.receivedMs);
      ++frames;
    }
    if (error.empty() && !page.next && newest && newest != syncedUpTo) {
      error = batch.SetState(key, std::to_string(*newest));
    }
    if (error.empty()) error = batch.Commit();
    if (!error.empty()) return fail(SyncResult::Outcome::ArchiveFailed, error);
    const AddCounts& counts = batch.Counts();
    result.counts.newRecords += counts.newRecords;
    result.counts.newReceptions += counts.newReceptions;
    result.counts.known += counts.known;
    result.counts.notTelemetry += counts.notTelemetry;
    result.frames += frames;
    ++result.pages;
    Say(options, "page " + std::to_string(result.pages) + ": " + std::to_string(frames) + " frames, " +
                     std::to_string(counts.newRecords) + " new records");
    if (!page.next) break;
    // The page came from BASE and is kept; where it points to is not followed.
    if (Origin(*page.next) != Origin(base)) {
      return fail(SyncResult::Outcome::BadAnswer,
                  "the database sent the next page on another server (" + Shown(*page.next) + "); not followed");
    }
    if (options.stopRequested && options.stopRequested()) return fail(SyncResult::Outcome::Stopped, "stopped");
    url = *page.next;
  }
  return result;
}

}  // namespace kvt
