/*
 * Compares two skies and reads the archive's element sets of one satellite into a shared history.
 * SameAs treats two absent places as equal and compares element sets only by satellite and epoch,
 * in order, not by their orbital values. ReadElementHistory falls back to the satellite of the
 * newest stored set, and leaves out sets that do not parse.
 */
#include "ui/mission/mission_sky.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "orbit/element_set.h"

namespace kvt::ui {

bool MissionSky::SameAs(const MissionSky& other) const {
  const auto samePlace = [](const std::optional<orbit::Place>& a, const std::optional<orbit::Place>& b) {
    // Equal when both are absent; one absent and one present differ.
    if (!a || !b) return !a && !b;
    return a->latitudeDeg == b->latitudeDeg && a->longitudeDeg == b->longitudeDeg && a->altitudeM == b->altitudeM;
  };
  // A plain vector comparison, so the same sets in another order count as different.
  const auto epochs = [](const std::shared_ptr<const orbit::ElementHistory>& history) {
    std::vector<std::pair<long, orbit::UnixTime>> list;
    if (history) {
      for (const orbit::ElementSet& set : history->Sets()) list.emplace_back(set.norad, set.epoch);
    }
    return list;
  };
  return samePlace(place, other.place) && minElevationDeg == other.minElevationDeg &&
         epochs(history) == epochs(other.history);
}

std::shared_ptr<const orbit::ElementHistory> ReadElementHistory(ArchiveStore& store, long norad) {
  std::vector<StoredElementSet> stored;
  // A non-empty result from ElementSets is taken as failure; a failure or an empty archive both
  // give null.
  if (!store.ElementSets(std::nullopt, stored).empty() || stored.empty()) return nullptr;
  const bool kept = std::any_of(stored.begin(), stored.end(), [&](const StoredElementSet& set) { return set.norad == norad; });
  // With norad 0, or a number no kept set has, the newest set by epochMs picks the satellite;
  // stored is not empty here, so max_element has a set to return.
  if (!kept) {
    norad = std::max_element(stored.begin(), stored.end(), [](const StoredElementSet& a, const StoredElementSet& b) {
              return a.epochMs < b.epochMs;
            })->norad;
  }
  std::vector<orbit::ElementSet> sets;
  for (const StoredElementSet& one : stored) {
    if (one.norad != norad) continue;
    // A set the archive kept but that cannot be read is left out; the others still tell the sky.
    if (auto reading = orbit::ParseElementSet(one.line1, one.line2, one.name); reading.set) sets.push_back(*reading.set);
  }
  std::string error;
  // The error text from Of is not used: only whether the history has sets decides.
  auto history = std::make_shared<const orbit::ElementHistory>(orbit::ElementHistory::Of(std::move(sets), error));
  return history->Empty() ? nullptr : history;
}

// Rounded to the nearest whole degree: 42.5 gives "43°", -0.4 gives "0°".
QString DegreesText(double degrees) { return QStringLiteral("%1°").arg(std::lround(degrees)); }

}  // namespace kvt::ui
