/*
 * Writes and reads the text a sync keeps under its resume key: three fields in a fixed order, each
 * a millisecond count or "-" for none. ProgressText gives "start=S end=E newest=T" and
 * ParseProgress reads it back to an equal SyncProgress whenever it has an end. ResumeStateKey
 * derives the resume key from the sync's own key by appending " resume".
 */
#include "archive_net/db_progress.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kvt {
namespace {

std::string NumberText(const std::optional<std::int64_t>& ms) { return ms ? std::to_string(*ms) : "-"; }

// "-" is none; anything else must be a whole number.
bool ReadNumber(std::string_view text, std::optional<std::int64_t>& ms) {
  if (text == "-") {
    ms.reset();
    return true;
  }
  std::int64_t value = 0;
  // from_chars rejects a leading '+' or space. Together with the checks below, "" and "12x" fail,
  // while "-5" is read as −5.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  ms = value;
  return true;
}

}  // namespace

std::string ResumeStateKey(const std::string& syncStateKey) { return syncStateKey + " resume"; }

std::string ProgressText(const SyncProgress& progress) {
  return "start=" + NumberText(progress.startMs) + " end=" + NumberText(progress.endMs) +
         " newest=" + NumberText(progress.newestMs);
}

std::optional<SyncProgress> ParseProgress(std::string_view text) {
  SyncProgress progress;
  const std::array<std::pair<std::string_view, std::optional<std::int64_t>*>, 3> fields{
      {{"start=", &progress.startMs}, {"end=", &progress.endMs}, {"newest=", &progress.newestMs}}};
  for (const auto& [name, value] : fields) {
    if (!text.starts_with(name)) return std::nullopt;
    text.remove_prefix(name.size());
    // The field runs to the next space, or to the end of the text for the last one.
    const std::size_t space = std::min(text.find(' '), text.size());
    if (!ReadNumber(text.substr(0, space), *value)) return std::nullopt;
    text.remove_prefix(std::min(space + 1, text.size()));
  }
  // Leftover text, for example "… newest=3 x", makes the whole text damaged, and so does an "end"
  // of "-", since a resume needs somewhere to go on.
  if (!text.empty() || !progress.endMs) return std::nullopt;
  return progress;
}

}  // namespace kvt
