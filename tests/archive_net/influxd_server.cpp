#include "influxd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "share/http_client.h"

namespace kvt::influxtest {
namespace {

constexpr const char* kInfluxd = "/usr/bin/influxd";

// A port on 127.0.0.1 that was free a moment ago.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string Config(const std::string& folder, int httpPort, int rpcPort) {
  return "reporting-disabled = true\n"
         "bind-address = \"127.0.0.1:" +
         std::to_string(rpcPort) +
         "\"\n"
         "[meta]\n  dir = \"" +
         folder +
         "/meta\"\n"
         "[data]\n  dir = \"" +
         folder + "/data\"\n  wal-dir = \"" + folder +
         "/wal\"\n"
         "  query-log-enabled = false\n"
         "[monitor]\n  store-enabled = false\n"
         "[http]\n  bind-address = \"127.0.0.1:" +
         std::to_string(httpPort) +
         "\"\n  log-enabled = false\n"
         "[continuous_queries]\n  enabled = false\n";
}

HttpAnswer Get(const std::string& url) {
  HttpClient client;
  HttpRequest request;
  request.url = url;
  request.keptBody = 16 * 1024 * 1024;
  request.timeouts.total = std::chrono::seconds(20);
  return client.Exchange(request);
}

}  // namespace

InfluxdServer::InfluxdServer() {
  if (::access(kInfluxd, X_OK) != 0) {
    throw std::runtime_error(std::string(kInfluxd) +
                             " is not installed: the InfluxDB tests need Debian's influxdb package "
                             "(scripts/install-deps.sh installs it)");
  }
  httpPort_ = FreePort();
  const int rpcPort = FreePort();
  folder_.Write("influxd.conf", Config(folder_.Path(), httpPort_, rpcPort));

  const std::string log = folder_.File("influxd.log");
  const std::string config = folder_.File("influxd.conf");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot start influxd");
  if (pid_ == 0) {
    // A test program that dies never leaves the server behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execl(kInfluxd, kInfluxd, "-config", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  for (int attempt = 0; attempt < 300; ++attempt) {
    if (Get(BaseUrl() + "/ping").status == 204) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("influxd ended at start:\n" + folder_.Read("influxd.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string output = folder_.Read("influxd.log");
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  throw std::runtime_error("influxd did not answer /ping within 30 s:\n" + output);
}

InfluxdServer::~InfluxdServer() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string InfluxdServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }

std::string InfluxdServer::WriteUrl(const std::string& database) const { return BaseUrl() + "/write?db=" + database; }

nlohmann::json InfluxdServer::Query(const std::string& statement, const std::string& database) const {
  HttpClient client;
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  char* q = curl_easy_escape(nullptr, statement.c_str(), static_cast<int>(statement.size()));
  request.url = BaseUrl() + "/query?epoch=ms&q=" + q + (database.empty() ? "" : "&db=" + database);
  curl_free(q);
  request.keptBody = 16 * 1024 * 1024;
  request.timeouts.total = std::chrono::seconds(20);
  const HttpAnswer answer = client.Exchange(request);
  if (answer.status != 200) {
    throw std::runtime_error("query " + statement + " failed: " + std::to_string(answer.status) + " " + answer.body +
                             answer.failure);
  }
  return nlohmann::json::parse(answer.body);
}

void InfluxdServer::CreateDatabase(const std::string& name) const { Query("CREATE DATABASE " + name); }

void InfluxdServer::Write(const std::string& database, const std::string& lines) const {
  HttpClient client;
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = BaseUrl() + "/write?precision=ns&db=" + database;
  request.body = lines;
  request.timeouts.total = std::chrono::seconds(20);
  const HttpAnswer answer = client.Exchange(request);
  if (answer.status != 204) {
    throw std::runtime_error("write failed: " + std::to_string(answer.status) + " " + answer.body + answer.failure);
  }
}

std::int64_t InfluxdServer::PointCount(const std::string& database) const {
  const nlohmann::json result = Query("SELECT count(edac) FROM zevorin_kvt", database).at("results").at(0);
  return result.contains("series") ? result["series"][0]["values"][0][1].get<std::int64_t>() : 0;
}

nlohmann::json InfluxdServer::Points(const std::string& database, const std::string& groupBy) const {
  const nlohmann::json answer =
      Query("SELECT * FROM zevorin_kvt" + (groupBy.empty() ? "" : " GROUP BY " + groupBy), database);
  const nlohmann::json& result = answer.at("results").at(0);
  return result.contains("series") ? result.at("series") : nlohmann::json::array();
}

InfluxdServer& SharedInfluxd() {
  static InfluxdServer server;
  return server;
}

}  // namespace kvt::influxtest
