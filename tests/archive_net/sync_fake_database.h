#pragma once
// A SatNOGS DB telemetry API of the tests' own on loopback, answering as the
// database's own code does: items newest first, pages of a few either as
// cursor pages {"next", "previous", "results"} (today's database, with the
// same links in a Link header too) or as bare lists with only a
// `Link: <...>; rel="next"` header (page numbers, as older instances and
// forks answer); "start" and "end" both inclusive; links with their query
// parameters in alphabetical order; a token asked for, 429 with Retry-After
// once when told, and any page answered otherwise when told.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/test_http_server.h"

namespace kvt::synctest {

struct Item {
  std::int64_t ms;
  std::string frameHex;
  std::string observer;
  std::optional<std::int64_t> observation = std::nullopt;  // "observation_id"; null when none
};

enum class Paging { Cursor, LinkHeader };

class FakeDatabase {
 public:
  explicit FakeDatabase(std::size_t pageSize = 2, Paging paging = Paging::Cursor);

  std::string BaseUrl() const { return server_.BaseUrl(); }
  const sharetest::TestHttpServer& Server() const { return server_; }

  void AddItem(const Item& item);  // in any order: pages come newest first
  void RequireToken(std::string token);
  void ThrottleOnce(int retryAfterSeconds);
  // The reply for the n-th page request (1-based, counted from now on), in place of the page.
  void AnswerPage(int n, sharetest::Reply reply);
  // The links of every page point here instead (a foreign server).
  void SendNextTo(std::string base);

 private:
  sharetest::Reply Answer(const sharetest::RecordedRequest& request);

  sharetest::TestHttpServer server_;
  std::size_t pageSize_;
  Paging paging_;
  std::mutex mutex_;
  std::vector<Item> items_;
  std::optional<std::string> token_;
  std::optional<int> throttle_;
  std::optional<std::pair<int, sharetest::Reply>> pageReply_;
  int pageRequests_ = 0;
  std::string nextBase_;
};

// "2024-03-09T07:05:03.250Z"
std::string IsoMs(std::int64_t ms);

}  // namespace kvt::synctest
