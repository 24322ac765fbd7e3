// The smallest Win32 dialog program, built like Utaba.exe: the yardstick of the start-up
// figures.
#include <windows.h>

// Runs one modal dialog from a template built in memory until IDCANCEL or WM_CLOSE ends it; the
// IDCANCEL given to EndDialog becomes the exit code.
static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Dialog templates must be DWORD-aligned; the zero words after the header mean no menu, the
    // default dialog class and an empty title.
    alignas(4) WORD t[64] = {};
    auto* d = reinterpret_cast<DLGTEMPLATE*>(t);
    d->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER;
    d->cx = 200;
    d->cy = 100;
    return static_cast<int>(DialogBoxIndirectParamW(instance, d, nullptr, Proc, 0));
}
