#include "platform/qt/app_icon.h"

namespace utaba::qt {

QIcon AppIcon() {
    static const QIcon icon(QStringLiteral(":/utaba/app_icon.png"));
    return icon;
}

}  // namespace utaba::qt
