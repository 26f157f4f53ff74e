/*
 * Orders a satellite's element sets by epoch, drops repeats of an epoch and starts one SGP4 model
 * per set, so sets_ and models_ share indices for IndexAt's binary search.
 */
#include "orbit/element_history.h"

#include <algorithm>

namespace kvt::orbit {

ElementHistory ElementHistory::Of(std::vector<ElementSet> sets, std::string& error) {
  // The sort is stable, so of sets sharing an epoch the first given stays first and unique keeps
  // that one.
  std::stable_sort(sets.begin(), sets.end(), [](const ElementSet& a, const ElementSet& b) { return a.epoch < b.epoch; });
  sets.erase(std::unique(sets.begin(), sets.end(),
                         [](const ElementSet& a, const ElementSet& b) { return a.epoch == b.epoch; }),
             sets.end());
  ElementHistory history;
  for (const ElementSet& set : sets) {
    std::string refusal;
    auto model = Sgp4::Start(set, refusal);
    if (!model) {
      error = "the element set of satellite " + std::to_string(set.norad) + " of epoch " + UtcText(set.epoch) +
              " cannot be used: " + refusal;
      return {};
    }
    history.models_.push_back(*model);
  }
  history.sets_ = std::move(sets);
  return history;
}

std::size_t ElementHistory::IndexAt(UnixTime t) const {
  // The first set whose epoch is after t; the one before it, if any, is the newest not after t.
  const auto after = std::upper_bound(sets_.begin(), sets_.end(), t,
                                      [](UnixTime time, const ElementSet& set) { return time < set.epoch; });
  // With epochs 100 and 200, t 150 gives index 0, t 250 gives index 1, and t 50 also gives 0.
  return after == sets_.begin() ? 0 : static_cast<std::size_t>(after - sets_.begin()) - 1;
}

}  // namespace kvt::orbit
