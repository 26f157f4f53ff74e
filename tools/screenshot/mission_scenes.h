#pragma once
// Pictures of the mission view's parts for the documentation: the record
// table over a small archive of two passes (sorted, limits marked, rows
// selected) and the Limits dialog.

#include <QString>

namespace kvt::screenshot {

// Each makes what it shows in `workFolder` and saves `picture`; false when it could not.
bool SaveMissionTable(const QString& workFolder, const QString& picture);
bool SaveLimitsDialog(const QString& workFolder, const QString& picture);

}  // namespace kvt::screenshot
