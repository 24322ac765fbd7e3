#include "platform/qt/app_icon.h"

namespace utaba::qt {

QIcon AppIcon() {
    // 64 x 64 as the template has it, and a larger rendering of the same picture, so that the
    // icon stays sharp where the screen is scaled beyond twice.
    static const QIcon icon = [] {
        QIcon both(QStringLiteral(":/utaba/app_icon.png"));
        both.addFile(QStringLiteral(":/utaba/app_icon-256.png"));
        return both;
    }();
    return icon;
}

}  // namespace utaba::qt
