#include "platform/qt/app_icon.h"

#include <QImageReader>
#include <QPixmap>

namespace utaba::qt {
namespace {

// The icon's PNG, read by Qt's own PNG reader. A reader left to detect the format asks every
// image format plugin whether it knows the file, which loads all of them at start-up.
QIcon LoadIcon() {
    QImageReader reader(QStringLiteral(":/utaba/app_icon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

QIcon AppIcon() {
    static const QIcon icon = LoadIcon();
    return icon;
}

}  // namespace utaba::qt
