#pragma once
// A real InfluxDB 1.x server (influxd from Debian's influxdb package) for the
// tests: its configuration, data and write-ahead log in a temporary folder,
// every port on 127.0.0.1 and free, usage reporting off. Started once for a
// test program; each test writes into a database of its own.
//
// A machine without influxd fails these tests loudly: scripts/install-deps.sh installs it.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_folder.h"

namespace kvt::influxtest {

class InfluxdServer {
 public:
  // Throws std::runtime_error (with influxd's own output) when it does not come up.
  InfluxdServer();
  ~InfluxdServer();
  InfluxdServer(const InfluxdServer&) = delete;
  InfluxdServer& operator=(const InfluxdServer&) = delete;

  std::string BaseUrl() const;                              // http://127.0.0.1:<port>
  std::string WriteUrl(const std::string& database) const;  // .../write?db=NAME

  // An InfluxQL statement through /query; its JSON answer. Throws on a failed request.
  nlohmann::json Query(const std::string& statement, const std::string& database = {}) const;
  void CreateDatabase(const std::string& name) const;
  // Lines of line protocol (times in nanoseconds), written as they are. Throws when the server refuses them.
  void Write(const std::string& database, const std::string& lines) const;
  // The points of zevorin_kvt, every station's: count(edac).
  std::int64_t PointCount(const std::string& database) const;
  // The "series" of SELECT * FROM zevorin_kvt [GROUP BY ...], times in milliseconds.
  nlohmann::json Points(const std::string& database, const std::string& groupBy = {}) const;

 private:
  fixtures::TempFolder folder_;
  int httpPort_ = 0;
  pid_t pid_ = -1;
};

// The one server of this test program, started on first use.
InfluxdServer& SharedInfluxd();

}  // namespace kvt::influxtest
