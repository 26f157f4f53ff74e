#pragma once
// The pictures built into the program (ui/resources.qrc).

#include <QIcon>
#include <QPixmap>

namespace kvt::ui {

// The program's icon, for its windows.
QIcon ProgramIcon();

// The satellite of the Info window.
QPixmap InfoPicture();

}  // namespace kvt::ui
