#pragma once
// `tle sync`: a satellite's element sets from a SatNOGS DB.
//
//   GET BASE/api/tle/?norad_cat_id=N
//   Authorization: Token T          (when a token is given)
//
// The answer is a list of {"tle0": name line, "tle1", "tle2", ...}, bare or
// as a page's "results"; each set is read as a file's would be
// (orbit/element_set.h), a bad one named and left out. Status answers are
// read as `sync` reads them (archive_net/db_answer.h): 429 waits as told
// (at most longestWait, a few times), 401/403 the token refused, 3xx moved.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orbit/element_set.h"
#include "share/http_client.h"

namespace kvt {

struct ElementFetchOptions {
  long norad = 0;
  std::optional<std::string> token;
  std::string base;  // as NormalisedBase gives it
  std::function<bool()> stopRequested;
  std::function<void(const std::string&)> say;
  std::chrono::seconds longestWait{120};
  int mostWaits = 5;
  PostTimeouts timeouts{std::chrono::seconds(15), std::chrono::seconds(60)};
};

struct ElementFetch {
  enum class Outcome { Fetched, TokenRefused, Refused, Unreachable, BadAnswer, Stopped };
  Outcome outcome = Outcome::Fetched;
  std::vector<orbit::ElementSet> sets;  // of the satellite asked for, as the database gave them
  std::vector<std::string> unreadable;  // one message per set left out
  std::string message;                  // what went wrong, for the user
};

ElementFetch FetchElementSets(const ElementFetchOptions& options);

}  // namespace kvt
