#include "platform/qt/app_icon.h"

#include <QImageReader>
#include <QPixmap>

namespace utaba::qt {
namespace {

// The picture in `path`, read by Qt's own PNG reader. A reader left to detect the format (as
// an icon given a file name uses) asks every image format plugin whether it knows the file,
// which loads all of them at start-up.
QPixmap ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace

QIcon AppIcon() {
    // 64 x 64 as the template has it, and a larger rendering of the same picture, so that the
    // icon stays sharp where the screen is scaled beyond twice.
    static const QIcon icon = [] {
        QIcon both(ReadPng(QStringLiteral(":/utaba/app_icon.png")));
        both.addPixmap(ReadPng(QStringLiteral(":/utaba/app_icon-256.png")));
        return both;
    }();
    return icon;
}

}  // namespace utaba::qt
