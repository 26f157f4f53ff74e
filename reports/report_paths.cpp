#include "reports/report_paths.h"

#include <filesystem>

namespace kvt {

ReportPaths ReportPathsFor(const std::string& logPath) {
  const auto slash = logPath.rfind('/');
  const std::size_t nameStart = (slash == std::string::npos) ? 0 : slash + 1;
  const auto dot = logPath.find('.', nameStart);
  const std::string base = logPath.substr(0, dot);  // npos: the whole path
  return ReportPaths{base + ".tlm", base + ".csv"};
}

bool IsSameFile(const std::string& logPath, const std::string& reportPath) {
  if (logPath == reportPath) return true;
  std::error_code error;
  return std::filesystem::equivalent(logPath, reportPath, error) && !error;
}

}  // namespace kvt
