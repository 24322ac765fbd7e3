// Dialog units: how a template's positions become pixels with the dialog's own font.
#pragma once

#include <QFont>
#include <QRect>

#include "res/templates.h"

namespace utaba::qt {

// A dialog font's base units as the Windows dialog manager computes them: x is the rounded
// mean advance of "A".."Z","a".."z" ((sum / 26 + 1) / 2), y the font's height. The mean of
// averageCharWidth() is not used: it is far off for CJK fonts.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
BaseUnits MeasureBaseUnits(const QFont& font);

// (a * b) / c rounded half away from zero, as MulDiv rounds.
int MulDiv(int a, int b, int c);

// A rectangle in dialog units as pixels: x and width in quarters of units.x, y and height in
// eighths of units.y.
QRect DialogUnitsToPixels(const QRect& dialogUnits, BaseUnits units);

// The font a template names, at the size it has at 96 dots per inch (9 pt is 12 px), with the
// Japanese stand-ins registered by InstallFontSubstitutions().
QFont TemplateFont(const res::DialogTemplate& dialog);

// Maps the Windows dialog fonts ("MS UI Gothic", "MS Shell Dlg") to the Japanese fonts of
// this system, in order of preference.
void InstallFontSubstitutions();

}  // namespace utaba::qt
