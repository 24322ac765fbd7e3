#include "platform/win32/services.h"

#include <algorithm>
#include <vector>

#include "platform/win32/accessibility.h"
#include "platform/win32/layout.h"
#include "platform/win32/system_dlls.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::win32 {
namespace {

// Custom colours of the colour chooser: kept from one opening to the next for the whole run.
COLORREF g_customColours[16] = {};

// The message box about to show on this thread, the window it is centred over, the icon it
// shows, and the box once it is there.
thread_local HHOOK t_boxHook = nullptr;
thread_local HWND t_boxOwner = nullptr;
thread_local res::Icon t_boxIcon = res::Icon::None;
thread_local HWND t_box = nullptr;

LRESULT CALLBACK CentreMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && t_boxOwner) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (::GetWindow(box, GW_OWNER) == t_boxOwner) {
            CentreOver(box, t_boxOwner);
            DescribeMessageBox(box, t_boxIcon);
            t_box = box;
            t_boxOwner = nullptr;
        }
    } else if (code == HCBT_DESTROYWND && t_box && reinterpret_cast<HWND>(wParam) == t_box) {
        ForgetMessageBox(t_box);
        t_box = nullptr;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The system places a message box in the middle of the screen; this one stands centred over the
// window that asks, like every other window that a command opens. A screen reader hears it as
// an alert of its kind (accessibility.h).
class CentredBox {
  public:
    CentredBox(HWND owner, res::Icon icon)
        : hook_(t_boxHook), owner_(t_boxOwner), icon_(t_boxIcon), box_(t_box) {
        t_boxOwner = owner;
        t_boxIcon = icon;
        t_box = nullptr;
        t_boxHook = ::SetWindowsHookExW(WH_CBT, CentreMessageBox, nullptr, ::GetCurrentThreadId());
    }
    ~CentredBox() {
        if (t_boxHook)
            ::UnhookWindowsHookEx(t_boxHook);
        t_boxHook = hook_;
        t_boxOwner = owner_;
        t_boxIcon = icon_;
        t_box = box_;
    }
    CentredBox(const CentredBox&) = delete;
    CentredBox& operator=(const CentredBox&) = delete;

  private:
    HHOOK hook_;
    HWND owner_;
    res::Icon icon_;
    HWND box_;
};

}  // namespace

UINT MessageBoxFlags(res::Buttons buttons, res::Icon icon) {
    // Buttons and icon occupy separate bits, so they combine with OR: YesNo with Question gives
    // 0x04 | 0x20 = 0x24.
    UINT flags = 0;
    switch (buttons) {
        case res::Buttons::Ok:
            flags = MB_OK;
            break;
        case res::Buttons::OkCancel:
            flags = MB_OKCANCEL;
            break;
        case res::Buttons::YesNo:
            flags = MB_YESNO;
            break;
        case res::Buttons::YesNoCancel:
            flags = MB_YESNOCANCEL;
            break;
    }
    switch (icon) {
        case res::Icon::None:
            break;
        case res::Icon::Error:
            flags |= MB_ICONERROR;
            break;
        case res::Icon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case res::Icon::Question:
            flags |= MB_ICONQUESTION;
            break;
        case res::Icon::Information:
            flags |= MB_ICONINFORMATION;
            break;
    }
    return flags;
}

std::wstring FilterOf(const std::string& pairs) {
    std::wstring filter = Widen(pairs);
    for (wchar_t& c : filter) {
        if (c == L'|')
            c = L'\0';
    }
    // "A|*.a|" becomes A, NUL, *.a, NUL and two more NULs. Adding two here ends the list properly
    // even when the last bar is left out.
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

int ShowMessageBox(HWND owner, const MessageRequest& request) {
    const CentredBox centred(owner, request.icon);
    return ::MessageBoxW(owner, Widen(request.text).c_str(), Widen(ApplicationName()).c_str(),
                         MessageBoxFlags(request.buttons, request.icon));
}

std::optional<std::string> ShowFileDialog(HWND owner, const FileDialogRequest& request) {
    NeedCom();
    const std::wstring filter = FilterOf(request.filter);
    const std::wstring folder = Widen(FolderOf(request.initialPath));
    const std::wstring defExt = Widen(request.defaultExt);
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = Widen(FileNameOf(request.initialPath));
    if (name.size() < file.size())
        std::copy(name.begin(), name.end(), file.begin());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    // No read-only box; an existing file is taken without a question.
    ofn.Flags = OFN_HIDEREADONLY;
    BOOL ok = request.save ? win32::ShowSaveFileDialog(&ofn) : win32::ShowOpenFileDialog(&ofn);
    if (!ok)
        return std::nullopt;
    return Narrow(file.data());
}

namespace {

// Opens the folder chooser on the folder that `data` names.
int CALLBACK StartInFolder(HWND chooser, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data)
        ::SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& initialFolder) {
    NeedCom();
    const std::wstring initial = Widen(initialFolder);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &StartInFolder;
    info.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
    PIDLIST_ABSOLUTE chosen = win32::BrowseForFolder(&info);
    if (!chosen)
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = win32::PathFromIdList(chosen, path);
    FreeComMemory(chosen);
    if (!ok)
        return std::nullopt;
    return Narrow(path);
}

std::optional<ColourRef> ShowColourChooser(HWND owner, ColourRef initial) {
    NeedCom();
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = initial;
    cc.lpCustColors = g_customColours;
    cc.Flags = CC_RGBINIT;
    if (!win32::ShowColourDialog(&cc))
        return std::nullopt;
    return static_cast<ColourRef>(cc.rgbResult);
}

}  // namespace utaba::win32
