// The application icon 128, built into the executable.
#pragma once

#include <QIcon>

namespace utaba::qt {

// Icon 128: the window's large and small icon and the about box's picture.
QIcon AppIcon();

}  // namespace utaba::qt
