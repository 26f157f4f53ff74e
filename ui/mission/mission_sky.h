#pragma once
// The sky the mission window works with: the station's place and the
// archive's element sets of the satellite. Read once per archive change and
// shared by the pass list and the next passes: no orbit is read per paint.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "archive/archive_store.h"
#include "orbit/element_history.h"
#include "orbit/place.h"

namespace kvt::ui {

struct MissionSky {
  std::optional<orbit::Place> place;                    // none until the sharing settings have a position
  std::shared_ptr<const orbit::ElementHistory> history;  // null: no element set known
  double minElevationDeg = 0;                           // of the passes worth listing ahead

  bool Known() const { return place && history && !history->Empty(); }
  // The same place and the same element sets (by satellite and epoch).
  bool SameAs(const MissionSky& other) const;
};

// The archive's element sets of satellite `norad`; with 0, or none of that
// satellite kept, the satellite of the newest set. A history without sets
// (none kept, none readable) is null.
std::shared_ptr<const orbit::ElementHistory> ReadElementHistory(ArchiveStore& store, long norad);

// An elevation or azimuth as the window shows it: "43°".
QString DegreesText(double degrees);

}  // namespace kvt::ui
