// Utaba.exe: the whole program is the main dialog, run modally.
#include "dialogs/utaba_dlg.h"
#include "platform/win32/win32_dialog_host.h"

// The dialogs use the system's own control classes; the common controls are loaded only for
// the progress window, when it is first shown.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    utaba::CUtabaDlg dialog;
    utaba::win32::Win32DialogHost::Run(dialog, nullptr);
    return 0;
}
