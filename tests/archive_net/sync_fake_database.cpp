#include "sync_fake_database.h"

#include <curl/curl.h>

#include <map>
#include <nlohmann/json.hpp>

#include "archive/archive_time.h"

namespace kvt::synctest {
namespace {

// The query's parameters, decoded.
std::map<std::string, std::string> Parameters(const std::string& path) {
  std::map<std::string, std::string> parameters;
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

}  // namespace

std::string IsoMs(std::int64_t ms) { return IsoTime(ms); }

FakeDatabase::FakeDatabase(std::size_t pageSize) : pageSize_(pageSize), nextBase_(server_.BaseUrl()) {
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

  const auto parameters = Parameters(request.path);
  const std::string satellite = parameters.count("satellite") ? parameters.at("satellite") : "";
  const std::string start = parameters.count("start") ? parameters.at("start") : "";
  const std::size_t cursor = parameters.count("cursor") ? std::stoul(parameters.at("cursor")) : 0;
  std::vector<const Item*> chosen;
  for (const Item& item : items_) {
    if (IsoMs(item.ms) >= start) chosen.push_back(&item);  // same form: the texts order as the times
  }
  nlohmann::json page{{"previous", nullptr}, {"results", nlohmann::json::array()}};
  for (std::size_t i = cursor; i < std::min(cursor + pageSize_, chosen.size()); ++i) {
    page["results"].push_back({{"sat_id", "ZKVT"},
                               {"norad_cat_id", std::stol(satellite)},
                               {"frame", chosen[i]->frameHex},
                               {"observer", chosen[i]->observer},
                               {"timestamp", IsoMs(chosen[i]->ms)},
                               {"app_source", "network"}});
  }
  if (cursor + pageSize_ < chosen.size()) {
    char* escapedStart = curl_easy_escape(nullptr, start.c_str(), static_cast<int>(start.size()));
    page["next"] = nextBase_ + "/api/telemetry/?cursor=" + std::to_string(cursor + pageSize_) +
                   "&satellite=" + satellite + (start.empty() ? "" : "&start=" + std::string(escapedStart));
    curl_free(escapedStart);
  } else {
    page["next"] = nullptr;
  }
  return sharetest::Reply::Json(200, "OK", page.dump());
}

}  // namespace kvt::synctest
