// What screen readers are told about the template windows, through Qt's accessibility
// interfaces.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace utaba::qt {

// Installs the accessible interfaces of the template windows' own kinds, once:
// - a dialog offers the controls that it shows, in template order, and not a hidden one such as
//   the main dialog's default button;
// - its radio buttons are radio buttons with their checked state (Qt would call them check boxes,
//   since the program keeps them non-exclusive to set each one on its own);
// - its drop-down lists give the shown entry as their name and their value, since Qt's AT-SPI
//   bridge reads a combo box's name as its value; their label is the label whose buddy they are
//   (a labelled-by relation), or the name that the window sets on the list;
// - a radio button is labelled by the group box around it too, as radio groups are named;
// - a template window's context menu is its child while it is open.
// Edits are named by the window itself (setAccessibleName).
void InstallAccessibility();

// Describes the controls of template window `window` once they are built and named:
// - an edit's description is the text that follows it on its row (its unit, "×0.1秒") and the
//   name of the group box around it, unless its own name carries that already ("テンポ その他");
// - a group box without a caption is named by the check box in it, which switches its fields;
// - a picture (the about box's icon) is named as the kind of box it shows, a notice.
void DescribeControls(QWidget& window);

// Names the icon of `box` by the kind of box it shows (警告, 情報, 質問, エラー), and gives the
// box that kind as its description.
void NameMessageIcon(QMessageBox& box);

// A colour as a screen reader tells it: "赤 255、緑 128、青 0".
QString ColourValueText(int red, int green, int blue);

}  // namespace utaba::qt
