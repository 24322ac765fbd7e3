// What screen readers are told about the template windows, through Qt's accessibility
// interfaces.
#pragma once

namespace utaba::qt {

// Installs the accessible interfaces of the template windows' own kinds, once:
// - a dialog offers the controls that it shows, in template order, and not a hidden one such as
//   the main dialog's default button;
// - its radio buttons are radio buttons with their checked state (Qt would call them check boxes,
//   since the program keeps them non-exclusive to set each one on its own);
// - its drop-down lists give the shown entry as their name and their value, since Qt's AT-SPI
//   bridge reads a combo box's name as its value; their label is the label whose buddy they are
//   (a labelled-by relation), or the name that the window sets on the list.
// Edits are named by the window itself (setAccessibleName).
void InstallAccessibility();

}  // namespace utaba::qt
