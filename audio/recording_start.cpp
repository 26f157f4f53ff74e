/*
 * Reads a SatNOGS recording's start time from its file name. It drops any folders, checks for the
 * "satnogs_" prefix and an all-digit observation number, and rewrites the 19 characters after the
 * next underscore into ParseTimeArgument's form.
 */
#include "audio/recording_start.h"

#include <string>

#include "base/utc_time.h"

namespace kvt {

std::optional<std::int64_t> SatnogsRecordingStart(std::string_view path) {
  // Keeps what follows the last '/'; with none, the whole path is the name.
  const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  // satnogs_ID_YYYY-MM-DDTHH-MM-SS.ogg
  constexpr std::string_view kPrefix = "satnogs_";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const auto underscore = name.find('_', kPrefix.size());
  // An underscore right after the prefix means an empty observation number, which is refused.
  if (underscore == std::string_view::npos || underscore == kPrefix.size()) return std::nullopt;
  for (std::size_t i = kPrefix.size(); i < underscore; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  }
  std::string time(name.substr(underscore + 1, 19));
  // Indexes 13 and 16 are the dashes between hours, minutes and seconds: "2024-03-09T07-05-03"
  // becomes "2024-03-09T07:05:03".
  if (time.size() != 19 || time[13] != '-' || time[16] != '-') return std::nullopt;
  time[13] = time[16] = ':';
  return ParseTimeArgument(time);
}

}  // namespace kvt
