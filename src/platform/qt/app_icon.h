// The application icon 128, built into the executable.
#pragma once

#include <QIcon>

namespace utaba::qt {

// Icon 128: the window's large and small icon and the about box's picture.
QIcon AppIcon();

// A picture of the icon as decoded when the program is built (icon_pixels): premultiplied
// ARGB32, row after row.
struct IconPixels {
    int width;
    int height;
    const unsigned int* pixels;
};

// The icon's two renderings: 64 x 64 (app_icon.png) and 256 x 256 (app_icon-256.png).
extern const IconPixels kAppIconSmall;
extern const IconPixels kAppIconLarge;

}  // namespace utaba::qt
