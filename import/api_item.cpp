/*
 * Turns one API item into an ExportLine with the same checks a line of text gets. The JSON
 * overload picks out the members, taking only texts and an unsigned observation_id. The pointer
 * overload checks the time first, then the frame, and then fills in the frame.
 */
#include "import/api_item.h"

#include <nlohmann/json.hpp>

namespace kvt {
namespace {

const std::string* TextMember(const nlohmann::json& item, const char* name) {
  const auto found = item.find(name);
  if (found == item.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

ExportLine ReadApiItem(const std::string* timestamp, const std::string* frame, const std::string* observer,
                       std::optional<std::uint64_t> observation) {
  if (timestamp == nullptr) return ExportLine::Bad(LineProblem::NoTimestamp);
  LineProblem problem = LineProblem::None;
  const auto time = FrameTime(*timestamp, problem);
  // A text that is no time is reported as NoTimestamp, the item's own problem, while a time
  // outside the years keeps TimeOutOfRange.
  if (!time) return ExportLine::Bad(problem == LineProblem::BadTime ? LineProblem::NoTimestamp : problem);
  if (frame == nullptr) return ExportLine::Bad(LineProblem::NoFrameText);
  ExportLine line;
  if (problem = ReadFrameHex(*frame, line.frame.ax25); problem != LineProblem::None) return ExportLine::Bad(problem);
  line.kind = ExportLine::Kind::Frame;
  line.frame.receivedMs = *time;
  if (observer != nullptr) line.frame.observer = *observer;
  line.frame.observation = observation;
  return line;
}

ExportLine ReadApiItem(const nlohmann::json& item) {
  if (!item.is_object()) return ExportLine::Bad(LineProblem::NotAnObject);
  std::optional<std::uint64_t> observation;
  // A negative or fractional id, or null, leaves the observation empty rather than making the item
  // bad.
  if (const auto found = item.find("observation_id"); found != item.end() && found->is_number_unsigned()) {
    observation = found->get<std::uint64_t>();
  }
  return ReadApiItem(TextMember(item, "timestamp"), TextMember(item, "frame"), TextMember(item, "observer"),
                     observation);
}

}  // namespace kvt
