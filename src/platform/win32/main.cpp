// Utaba.exe: the whole program is the main dialog, run modally.
#include "app/utaba_dlg.h"
#include "platform/win32/host.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    utaba::CUtabaDlg dialog;
    utaba::win32::Win32Host::Run(dialog, nullptr);
    return 0;
}
