#pragma once
// Pictures of the mission view's parts for the documentation: the record
// table over a small archive of two passes (sorted, limits marked, rows
// selected) and the Limits dialog.

#include <QString>

namespace kvt::screenshot {

// The table over an archive made in `workFolder`, saved as `picture`; false when it could not.
bool SaveMissionTable(const QString& workFolder, const QString& picture);
// The dialog with example limits, saved as `picture`.
bool SaveLimitsDialog(const QString& picture);

}  // namespace kvt::screenshot
