#include "sync_fake_database.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "base/utc_time.h"

namespace kvt::synctest {
namespace {

using Parameters = std::map<std::string, std::string>;  // in alphabetical order, as the database writes them

std::string Escaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

// The query's parameters, decoded.
Parameters ParametersOf(const std::string& path) {
  Parameters parameters;
  const std::size_t question = path.find('?');
  if (question == std::string::npos) return parameters;
  std::string query = path.substr(question + 1);
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) {
      int length = 0;
      char* value =
          curl_easy_unescape(nullptr, pair.c_str() + equals + 1, static_cast<int>(pair.size() - equals - 1), &length);
      parameters[pair.substr(0, equals)] = std::string(value, static_cast<std::size_t>(length));
      curl_free(value);
    }
    start = end + 1;
  }
  return parameters;
}

std::string Link(const std::string& base, const Parameters& parameters) {
  std::string url = base + "/api/telemetry/";
  char separator = '?';
  for (const auto& [name, value] : parameters) {
    url += separator + name + "=" + Escaped(value);
    separator = '&';
  }
  return url;
}

std::string Parameter(const Parameters& parameters, const std::string& name) {
  const auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

}  // namespace

std::string IsoMs(std::int64_t ms) { return IsoTime(ms); }

FakeDatabase::FakeDatabase(std::size_t pageSize, Paging paging)
    : pageSize_(pageSize), paging_(paging), nextBase_(server_.BaseUrl()) {
  server_.AnswerBy([this](const sharetest::RecordedRequest& request) { return Answer(request); });
}

void FakeDatabase::AddItem(const Item& item) {
  std::lock_guard lock(mutex_);
  items_.push_back(item);
}

void FakeDatabase::RequireToken(std::string token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

void FakeDatabase::ThrottleOnce(int retryAfterSeconds) {
  std::lock_guard lock(mutex_);
  throttle_ = retryAfterSeconds;
}

void FakeDatabase::AnswerPage(int n, sharetest::Reply reply) {
  std::lock_guard lock(mutex_);
  pageRequests_ = 0;
  pageReply_ = {n, std::move(reply)};
}

void FakeDatabase::SendNextTo(std::string base) {
  std::lock_guard lock(mutex_);
  nextBase_ = std::move(base);
}

sharetest::Reply FakeDatabase::Answer(const sharetest::RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.method != "GET" || !request.path.starts_with("/api/telemetry/?")) {
    return sharetest::Reply::Json(404, "Not Found", R"({"detail":"Not found."})");
  }
  if (token_) {
    const auto given = request.headers.find("authorization");
    if (given == request.headers.end()) {
      return sharetest::Reply::Json(401, "Unauthorized",
                                    R"({"detail":"Authentication credentials were not provided."})");
    }
    if (given->second != "Token " + *token_) {
      return sharetest::Reply::Json(401, "Unauthorized", R"({"detail":"Invalid token."})");
    }
  }
  if (throttle_) {
    sharetest::Reply reply = sharetest::Reply::Json(
        429, "Too Many Requests", R"({"detail":"Request was throttled. Expected available in 1 second."})");
    reply.headers.push_back("Retry-After: " + std::to_string(*throttle_));
    throttle_.reset();
    return reply;
  }
  ++pageRequests_;
  if (pageReply_ && pageReply_->first == pageRequests_) return pageReply_->second;

  // The filters: "start" and "end" inclusive (the same text form orders as the times).
  Parameters parameters = ParametersOf(request.path);
  const std::string start = Parameter(parameters, "start");
  const std::string end = Parameter(parameters, "end");
  std::vector<const Item*> chosen;
  for (const Item& item : items_) {
    const std::string time = IsoMs(item.ms);
    if ((start.empty() || time >= start) && (end.empty() || time <= end)) chosen.push_back(&item);
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const Item* a, const Item* b) { return a->ms > b->ms; });

  // A cursor is the first item's place, counted from 0; pages are numbered from 1.
  const bool cursor = paging_ == Paging::Cursor;
  const std::string place = cursor ? "cursor" : "page";
  const std::string given = Parameter(parameters, place);
  const std::size_t pageIndex = given.empty() ? 0 : cursor ? std::stoul(given) / pageSize_ : std::stoul(given) - 1;
  const std::size_t first = pageIndex * pageSize_;
  nlohmann::json results = nlohmann::json::array();
  for (std::size_t i = first; i < std::min(first + pageSize_, chosen.size()); ++i) {
    results.push_back({{"sat_id", "ZKVT-1234-5678-9012-3456"},
                       {"norad_cat_id", std::stol(Parameter(parameters, "satellite"))},
                       {"transmitter", "Kd3xzeRjmjPGzTsbzGnwiV"},
                       {"app_source", "network"},
                       {"decoded", ""},
                       {"frame", chosen[i]->frameHex},
                       {"observer", chosen[i]->observer},
                       {"timestamp", IsoMs(chosen[i]->ms)},
                       {"version", "1.2"},
                       {"observation_id", chosen[i]->observation ? nlohmann::json(*chosen[i]->observation) : nullptr},
                       {"station_id", 42},
                       {"associated_satellites", nlohmann::json::array()}});
  }
  const auto linkTo = [&](std::size_t index) {
    parameters[place] = std::to_string(cursor ? index * pageSize_ : index + 1);
    return Link(nextBase_, parameters);
  };
  std::optional<std::string> next, previous;
  if (first + pageSize_ < chosen.size()) next = linkTo(pageIndex + 1);
  if (pageIndex > 0) previous = linkTo(pageIndex - 1);

  std::string link;
  if (next) link = "<" + *next + ">; rel=\"next\"";
  if (previous) link += (link.empty() ? "" : ", ") + ("<" + *previous + ">; rel=\"prev\"");
  sharetest::Reply reply;
  if (cursor) {
    const nlohmann::json page{{"next", next ? nlohmann::json(*next) : nullptr},
                              {"previous", previous ? nlohmann::json(*previous) : nullptr},
                              {"results", results}};
    reply = sharetest::Reply::Json(200, "OK", page.dump());
  } else {
    reply = sharetest::Reply::Json(200, "OK", results.dump());
  }
  if (!link.empty()) reply.headers.push_back("Link: " + link);
  return reply;
}

}  // namespace kvt::synctest
