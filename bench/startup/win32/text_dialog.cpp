// A second yardstick of the start-up figures: the minimal dialog with Utaba's dialog font and as
// many static texts (Japanese) as Utaba's main dialog has controls, built like Utaba.exe. What
// Utaba takes beyond it is its own work; what this takes beyond the minimal dialog is the cost of
// the system's child windows and their text.
#include <windows.h>

#include <vector>

namespace {

constexpr int kControls = 26;

INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if ((msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || msg == WM_CLOSE) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// A DLGTEMPLATEEX written word by word.
struct Template {
    std::vector<WORD> words;
    void Word(WORD w) { words.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t* s) {
        while (*s)
            Word(static_cast<WORD>(*s++));
        Word(0);
    }
    void AlignDword() {
        if (words.size() % 2)
            Word(0);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    Template t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER |
            DS_SETFONT);
    t.Word(kControls);
    t.Word(0);
    t.Word(0);
    t.Word(287);
    t.Word(141);
    t.Word(0);  // no menu
    t.Word(0);  // the standard dialog class
    t.Text(L"\u6b4c\u5531\u30c7\u30fc\u30bf");
    t.Word(9);
    t.Word(FW_NORMAL);
    t.Word(0x0100);  // not italic; charset 1 (the default)
    t.Text(L"MS UI Gothic");
    for (int i = 0; i < kControls; ++i) {
        t.AlignDword();
        t.Dword(0);  // help id
        t.Dword(0);  // extended style
        t.Dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
        t.Word(static_cast<WORD>(7 + (i / 9) * 95));
        t.Word(static_cast<WORD>(7 + (i % 9) * 14));
        t.Word(90);
        t.Word(10);
        t.Dword(static_cast<DWORD>(1000 + i));
        t.Word(0xFFFF);
        t.Word(0x0082);  // static
        t.Text(L"\u524d\u594f(\u30a4\u30f3\u30c8\u30ed) \u00d70.1\u79d2");
        t.Word(0);  // no creation data
    }
    return static_cast<int>(DialogBoxIndirectParamW(
        instance, reinterpret_cast<LPCDLGTEMPLATEW>(t.words.data()), nullptr, Proc, 0));
}
