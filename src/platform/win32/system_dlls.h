// The common dialogs (comdlg32) and the common controls (comctl32), loaded when first needed:
// importing them makes every start load and initialise both, and most runs open neither a
// file dialog nor a progress window. Each call loads its library from the system folder on
// first use; when the library or its function cannot be had, the call fails as the system's
// would (FALSE: no file chosen, no colour chosen, no classes registered).
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

namespace utaba::win32 {

BOOL ShowOpenFileDialog(OPENFILENAMEW* ofn);
BOOL ShowSaveFileDialog(OPENFILENAMEW* ofn);
BOOL ShowColourDialog(CHOOSECOLORW* cc);
BOOL LoadCommonControls(const INITCOMMONCONTROLSEX* icc);
// The shell's folder chooser (shell32): the chosen folder, or nullptr; and its path.
PIDLIST_ABSOLUTE BrowseForFolder(BROWSEINFOW* info);
BOOL PathFromIdList(PCIDLIST_ABSOLUTE list, wchar_t* path);

}  // namespace utaba::win32
