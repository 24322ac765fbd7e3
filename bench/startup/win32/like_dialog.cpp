// The yardstick of the start-up figures that does the same work as Utaba's window: a dialog
// with the same 26 controls as Utaba's main dialog (the classes, styles, texts and places of its
// template, res/templates.cpp) in Utaba's dialog font, built like Utaba.exe. Its first frame
// also shows what Utaba's must: icon 128 (the same icon file, like_dialog.rc) as the window's
// icon, loaded at the system's size as Utaba loads it, and in the picture control. It holds
// none of Utaba's own work (settings, word list, colour swatches, accessible names, menu
// entries, text fitting), so Utaba can be no faster than it: what Utaba takes beyond it is
// Utaba's own.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "res/templates.h"

namespace {

using utaba::res::ControlKind;

constexpr WORD kIcon = 128;

INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        auto* icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon), IMAGE_ICON,
                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        return TRUE;
    }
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
    void Text(std::string_view utf8) {
        std::wstring wide(utf8.size() + 1, L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          wide.data(), static_cast<int>(wide.size()));
        for (int k = 0; k < n; ++k)
            Word(static_cast<WORD>(wide[static_cast<size_t>(k)]));
        Word(0);
    }
    void AlignDword() {
        if (words.size() % 2)
            Word(0);
    }
};

// The window class (an atom) and the style of a control of `kind`.
void ClassAndStyle(ControlKind kind, WORD& atom, DWORD& style) {
    switch (kind) {
        case ControlKind::DefaultPushButton:
            atom = 0x0080, style = BS_DEFPUSHBUTTON;
            return;
        case ControlKind::PushButton:
            atom = 0x0080, style = BS_PUSHBUTTON;
            return;
        case ControlKind::GroupBox:
            atom = 0x0080, style = BS_GROUPBOX;
            return;
        case ControlKind::RadioButton:
            atom = 0x0080, style = BS_AUTORADIOBUTTON;
            return;
        case ControlKind::CheckBox:
            atom = 0x0080, style = BS_AUTOCHECKBOX;
            return;
        case ControlKind::Edit:
            atom = 0x0081, style = ES_AUTOHSCROLL | WS_BORDER;
            return;
        case ControlKind::DropDownList:
            atom = 0x0085, style = CBS_DROPDOWNLIST | WS_VSCROLL;
            return;
        case ControlKind::Label:
            atom = 0x0082, style = SS_LEFT;
            return;
        case ControlKind::Icon:
            atom = 0x0082, style = SS_ICON;
            return;
        case ControlKind::ListBox:
            atom = 0x0083, style = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
            return;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const utaba::res::DialogTemplate& d = utaba::res::FindTemplate(utaba::res::kMainDialog);
    Template t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME |
            DS_CENTER | DS_SETFONT);
    t.Word(static_cast<WORD>(d.controls.size()));
    t.Word(0);
    t.Word(0);
    t.Word(static_cast<WORD>(d.width));
    t.Word(static_cast<WORD>(d.height));
    t.Word(0);  // no menu
    t.Word(0);  // the standard dialog class
    t.Text(d.caption);
    t.Word(static_cast<WORD>(d.pointSize));
    t.Word(FW_NORMAL);
    t.Word(0x0100);  // not italic; charset 1 (the default)
    t.Text(d.fontName);
    for (const utaba::res::ControlTemplate& c : d.controls) {
        WORD atom = 0x0082;
        DWORD style = 0;
        ClassAndStyle(c.kind, atom, style);
        style |= WS_CHILD;
        if (!(c.style & utaba::res::kHidden))
            style |= WS_VISIBLE;
        if (c.style & utaba::res::kDisabled)
            style |= WS_DISABLED;
        if (c.style & utaba::res::kTabStop)
            style |= WS_TABSTOP;
        t.AlignDword();
        t.Dword(0);  // help id
        t.Dword(0);  // extended style
        t.Dword(style);
        t.Word(static_cast<WORD>(c.x));
        t.Word(static_cast<WORD>(c.y));
        t.Word(static_cast<WORD>(c.width));
        t.Word(static_cast<WORD>(c.height));
        t.Dword(static_cast<DWORD>(c.id));
        t.Word(0xFFFF);
        t.Word(atom);
        if (c.kind == ControlKind::Icon) {
            t.Word(0xFFFF);  // the text is the icon's resource number
            t.Word(kIcon);
        } else {
            t.Text(c.text);
        }
        t.Word(0);  // no creation data
    }
    return static_cast<int>(DialogBoxIndirectParamW(
        instance, reinterpret_cast<LPCDLGTEMPLATEW>(t.words.data()), nullptr, Proc, 0));
}
