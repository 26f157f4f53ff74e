#include "ui/resources.h"

// The resources live in a static library, where nothing else would pull them
// into the program; registering them by hand does. Q_INIT_RESOURCE has to be
// used outside any namespace.
static void RegisterResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)registered;
}

namespace kvt::ui {

QIcon ProgramIcon() {
  RegisterResources();
  return QIcon(QStringLiteral(":/icons/zevorin-kvt.png"));
}

QPixmap InfoPicture() {
  RegisterResources();
  return QPixmap(QStringLiteral(":/images/info-satellite.png"));
}

}  // namespace kvt::ui
