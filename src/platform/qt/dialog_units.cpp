#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace utaba::qt {

BaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(advance / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect DialogUnitsToPixels(const QRect& du, BaseUnits units) {
    return {MulDiv(du.x(), units.x, 4), MulDiv(du.y(), units.y, 8), MulDiv(du.width(), units.x, 4),
            MulDiv(du.height(), units.y, 8)};
}

QFont TemplateFont(const res::DialogTemplate& dialog) {
    QFont font(QString::fromUtf8(dialog.fontName.data(), dialog.fontName.size()));
    font.setPixelSize(MulDiv(dialog.pointSize, 96, 72));
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoFontMerging);
    // Hinting the Japanese glyphs costs start-up time and buys nothing at this size on today's
    // screens; the metrics that place the controls come from the same unhinted outlines.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void InstallFontSubstitutions() {
    const QStringList japanese{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                               QStringLiteral("IPAGothic")};
    // On a Japanese system "MS Shell Dlg" stands for "MS UI Gothic"; both get the same stand-ins.
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), japanese);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), japanese);
}

}  // namespace utaba::qt
