// Element sets of a SatNOGS DB, fetched and read.

#include "archive_net/db_elements.h"

#include <nlohmann/json.hpp>

#include <thread>

#include "archive_net/db_answer.h"
#include "share/credentials.h"

namespace kvt {
namespace {

// The most of an answer's body that is kept: 16 × 1024 × 1024 = 16,777,216 bytes. A longer answer
// comes back cut, and a cut 2xx body is taken as a bad answer, never as a partial list.
constexpr std::size_t kLargestAnswer = 16 * 1024 * 1024;

// A missing or non-string field gives "" instead of throwing, so ParseElementSet always gets three
// lines and reports the fault of the set itself.
std::string TextField(const nlohmann::json& item, const char* name) {
  const auto field = item.find(name);
  return field != item.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// The sets of a 2xx answer's body, each good one kept, each bad one named.
bool ReadSets(const std::string& body, long norad, ElementFetch& fetch) {
  // Parsing with exceptions off turns invalid JSON into a discarded value, which is neither object
  // nor array, so the check below returns false for it.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  const nlohmann::json* items = &answer;
  // A paged answer's "results" list; otherwise the body itself must be the list.
  if (answer.is_object() && answer.contains("results")) items = &answer["results"];
  if (!items->is_array()) return false;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const nlohmann::json& item = (*items)[i];
    if (!item.is_object()) {
      // Items are counted from 1 in messages: the item at index 0 is "item 1".
      fetch.unreadable.push_back("item " + std::to_string(i + 1) + ": no element set");
      continue;
    }
    const orbit::ElementSetReading reading =
        orbit::ParseElementSet(TextField(item, "tle1"), TextField(item, "tle2"), TextField(item, "tle0"));
    if (!reading.set) {
      fetch.unreadable.push_back("item " + std::to_string(i + 1) + ": " + reading.error);
    } else if (reading.set->norad == norad) {
      fetch.sets.push_back(*reading.set);
    }
  }
  // True even when no set was kept: an empty list gives an empty fetch with the outcome Fetched.
  return true;
}

// Sleeps in steps of at most 100 ms and checks for a stop before each, so a 10 s wait looks about
// 100 times; false as soon as a stop is seen.
bool Wait(std::chrono::seconds wait, const ElementFetchOptions& options) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (options.stopRequested && options.stopRequested()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
  }
  return true;
}

}  // namespace

ElementFetch FetchElementSets(const ElementFetchOptions& options) {
  ElementFetch fetch;
  // Every failure returns through here: the sets read so far are cleared, while the unreadable
  // messages stay.
  const auto fail = [&](ElementFetch::Outcome outcome, std::string message) {
    fetch.outcome = outcome;
    fetch.message = std::move(message);
    fetch.sets.clear();
    return fetch;
  };
  const std::string url = options.base + "/api/tle/?norad_cat_id=" + std::to_string(options.norad);
  const std::string shownBase = UrlForMessages(options.base);
  if (options.say) options.say("fetching " + UrlForMessages(url));
  HttpClient client;
  HttpRequest request;
  request.url = url;
  request.headers = {"Accept: application/json"};
  if (options.token) request.headers.push_back("Authorization: Token " + *options.token);
  request.timeouts = options.timeouts;
  request.keptBody = kLargestAnswer;
  request.stopRequested = options.stopRequested;
  // `waits` counts the 429 answers. With mostWaits 5, the answers at waits 0 to 4 are waited out
  // and the sixth 429 gives up, so there are at most six requests.
  for (int waits = 0;; ++waits) {
    const HttpAnswer answer = client.Exchange(request);
    if (answer.interrupted) return fail(ElementFetch::Outcome::Stopped, "stopped");
    // Status 0 means no HTTP answer at all, for example a refused connection or a timeout, and
    // `failure` says which.
    if (answer.status == 0) {
      return fail(ElementFetch::Outcome::Unreachable, "no answer from " + shownBase + ": " + answer.failure);
    }
    if (answer.status >= 200 && answer.status < 300) {
      if (answer.bodyCut || !ReadSets(answer.body, options.norad, fetch)) {
        return fail(ElementFetch::Outcome::BadAnswer,
                    "the answer is no list of element sets: " + UrlForMessages(url));
      }
      return fetch;
    }
    // Every non-2xx answer is sorted by ReadDbAnswer into waiting, a refused token, a move or a
    // plain refusal.
    const DbAnswer read = ReadDbAnswer(answer, url);
    switch (read.kind) {
      case DbAnswer::Kind::Wait: {
        if (waits >= options.mostWaits) {
          return fail(ElementFetch::Outcome::Refused, "the database still answers " + read.said + "; try again later");
        }
        // A Retry-After is capped at longestWait, and 10 s is used when there is none. For
        // example, "Retry-After: 300" with longestWait 120 waits 120 s.
        const auto wait = std::min(read.retryAfter.value_or(std::chrono::seconds(10)), options.longestWait);
        if (options.say) {
          options.say("the database asks to wait (" + read.said + "); waiting " + std::to_string(wait.count()) + " s");
        }
        if (!Wait(wait, options)) return fail(ElementFetch::Outcome::Stopped, "stopped");
        continue;
      }
      case DbAnswer::Kind::TokenRefused:
        return fail(ElementFetch::Outcome::TokenRefused,
                    options.token ? "the database refused the token: " + read.said
                                  : "the database refused the request without a token (give one with --token T): " +
                                        read.said);
      case DbAnswer::Kind::Moved:
        return fail(ElementFetch::Outcome::Refused,
                    read.location ? "the database has moved to " + UrlForMessages(*read.location) + " (" +
                                        read.said + ")"
                                  : "the database has moved (" + read.said + ", no new address given)");
      // Every other kind, a plain refusal among them, ends the fetch as Refused with the
      // database's words.
      default:
        return fail(ElementFetch::Outcome::Refused, "the database answered " + read.said);
    }
  }
}

}  // namespace kvt
