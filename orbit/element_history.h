#pragma once
// The element sets of one satellite over time, each with its model. A time
// uses the newest set whose epoch is not after it, else the oldest: a set
// describes the orbit from its epoch on, and before the first one the first
// is the best there is.

#include <string>
#include <vector>

#include "orbit/element_set.h"
#include "orbit/sgp4.h"

namespace kvt::orbit {

class ElementHistory {
 public:
  // Sets of one satellite in any order; a set the model cannot take (deep
  // space, no orbit) is refused with `error` naming its epoch, and then the
  // history is empty. Sets of the same epoch count once.
  static ElementHistory Of(std::vector<ElementSet> sets, std::string& error);

  bool Empty() const { return sets_.empty(); }
  std::size_t Size() const { return sets_.size(); }
  // The set and model for time t; the history must not be empty.
  std::size_t IndexAt(UnixTime t) const;
  const ElementSet& SetAt(UnixTime t) const { return sets_[IndexAt(t)]; }
  const Sgp4& ModelAt(UnixTime t) const { return models_[IndexAt(t)]; }
  const std::vector<ElementSet>& Sets() const { return sets_; }
  const std::vector<Sgp4>& Models() const { return models_; }

 private:
  std::vector<ElementSet> sets_;  // by epoch
  std::vector<Sgp4> models_;
};

}  // namespace kvt::orbit
