// The common dialogs (comdlg32), the common controls (comctl32), the shell's drop functions
// (shell32) and COM (ole32), loaded when first needed:
// importing them makes every start load and initialise both, and most runs open neither a
// file dialog nor a progress window. Each call loads its library from the system folder on
// first use; when the library or its function cannot be had, the call fails as the system's
// would (FALSE: no file chosen, no colour chosen, no classes registered).
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace utaba::win32 {

BOOL ShowOpenFileDialog(OPENFILENAMEW* ofn);
BOOL ShowSaveFileDialog(OPENFILENAMEW* ofn);
BOOL ShowColourDialog(CHOOSECOLORW* cc);
BOOL LoadCommonControls(const INITCOMMONCONTROLSEX* icc);
// The shell's folder chooser (shell32): the chosen folder, or nullptr; and its path.
PIDLIST_ABSOLUTE BrowseForFolder(BROWSEINFOW* info);
BOOL PathFromIdList(PCIDLIST_ABSOLUTE list, wchar_t* path);

// The shell's DragQueryFileW and DragFinish (shell32), for files dropped on a window; the window
// takes drops by its style WS_EX_ACCEPTFILES, so that no start loads the shell. 0 files when
// the library cannot be had; the drop is then freed as DragFinish frees it.
UINT QueryDroppedFile(HDROP drop, UINT index, LPWSTR file, UINT size);
void FinishDrop(HDROP drop);

// COM's CoInitializeEx, CoUninitialize, CoCreateInstance and CoTaskMemFree (ole32), for the
// accessibility service and the shell's folder chooser. Without the library, COM cannot start
// (E_FAIL) and no object can be made (REGDB_E_CLASSNOTREG).
HRESULT StartCom(DWORD model);
void EndCom();
HRESULT MakeComObject(REFCLSID kind, REFIID iid, void** object);
void FreeComMemory(void* memory);

}  // namespace utaba::win32
