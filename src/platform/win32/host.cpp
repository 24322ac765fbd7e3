#include "platform/win32/host.h"

#include <commctrl.h>
#include <commdlg.h>

#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/dialog_template.h"
#include "platform/win32/system_dlls.h"
#include "res/templates.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::win32 {
namespace {

constexpr const wchar_t* kHostProperty = L"Utaba.Host";

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

// Custom colours of the colour chooser: kept from one opening to the next for the whole run.
COLORREF g_customColours[16] = {};

bool IsList(int templateId, int controlId) {
    const res::ControlTemplate* c = res::FindTemplate(templateId).Find(controlId);
    return c && c->kind == res::ControlKind::DropDownList;
}

void CentreOver(HWND window, HWND owner) {
    RECT o{}, d{};
    ::GetWindowRect(owner, &o);
    ::GetWindowRect(window, &d);
    const int x = o.left + ((o.right - o.left) - (d.right - d.left)) / 2;
    const int y = o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepMs = 100;

// The progress window. A copy does not say how far it is, so the bar steps on a timer and
// starts over once it is full. The user cannot end it: it has no close box, and Alt+F4 or
// Escape (WM_CLOSE, IDCANCEL) do nothing.
INT_PTR CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    switch (msg) {
        case WM_INITDIALOG:
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETRANGE32, 0, 100);
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETSTEP, 5, 0);
            ::SetTimer(hwnd, kStepTimer, kStepMs, nullptr);
            return FALSE;  // no control takes the focus
        case WM_TIMER:
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_STEPIT, 0, 0);
            return TRUE;
        case WM_COMMAND:
        case WM_CLOSE:
            return TRUE;
        case WM_DESTROY:
            ::KillTimer(hwnd, kStepTimer);
            return FALSE;
        default:
            return FALSE;
    }
}

// Dispatches every message waiting for this thread. A WM_QUIT is kept in `quit` for later.
void DispatchWaiting(std::optional<WPARAM>& quit) {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = msg.wParam;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

class EventHandle {
  public:
    EventHandle() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventHandle() {
        if (handle_)
            ::CloseHandle(handle_);
    }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

UINT MessageBoxFlags(res::Buttons buttons, res::Icon icon) {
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
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

int Win32Host::Run(CDialog& dialog, HWND owner) {
    Win32Host host(dialog);
    dialog.Attach(&host);
    std::vector<uint32_t> tpl = BuildDialogTemplate(res::FindTemplate(dialog.TemplateId()));
    INT_PTR result =
        ::DialogBoxIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), owner,
                                  &Win32Host::Proc, reinterpret_cast<LPARAM>(&host));
    dialog.Attach(nullptr);
    if (host.escaped_)
        std::rethrow_exception(host.escaped_);
    if (result == -1)
        throw std::runtime_error("the dialog could not be created");
    return static_cast<int>(result);
}

INT_PTR CALLBACK Win32Host::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* host = reinterpret_cast<Win32Host*>(lParam);
        host->hwnd_ = hwnd;
        ::SetPropW(hwnd, kHostProperty, host);
    }
    auto* host = static_cast<Win32Host*>(::GetPropW(hwnd, kHostProperty));
    if (!host)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kHostProperty);
        return FALSE;
    }
    if (host->escaped_)
        return FALSE;
    try {
        return host->Handle(msg, wParam, lParam);
    } catch (...) {
        host->escaped_ = std::current_exception();
        ::EndDialog(hwnd, -1);
        return TRUE;
    }
}

INT_PTR Win32Host::Handle(UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
    // While work runs nothing else starts: the window is disabled, and a command that reaches
    // it all the same (posted to it, or a close from the keyboard) is dropped, not kept.
    if (busy_ && (msg == WM_COMMAND || msg == WM_CLOSE ||
                  (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == WPARAM(res::kAboutCommand))))
        return TRUE;
    switch (msg) {
        case WM_INITDIALOG: {
            // The main dialog is centred on the screen by its template; the others over their
            // owner.
            if (HWND owner = ::GetWindow(hwnd_, GW_OWNER))
                CentreOver(hwnd_, owner);
            return dialog_.InitDialog() ? TRUE : FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (IsList(dialog_.TemplateId(), id)) {
                if (code == CBN_SELCHANGE)
                    dialog_.SelectionChange(id);
                return TRUE;
            }
            // Buttons, and Enter (command 1, the default button even though it is hidden) and
            // Escape (command 2) from the dialog manager; edits' notifications are not commands.
            if (code == BN_CLICKED)
                dialog_.Command(id);
            return TRUE;
        }
        case WM_CLOSE:
            dialog_.Command(IDCANCEL);
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::kAboutCommand)) {
                dialog_.SystemCommand(static_cast<int>(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_PAINT:
            if (::IsIconic(hwnd_) && icon_) {
                PaintMinimised();
                return TRUE;
            }
            return FALSE;
        case WM_QUERYDRAGICON:
            ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(icon_));
            return reinterpret_cast<INT_PTR>(icon_);
        default:
            return FALSE;
    }
}

void Win32Host::PaintMinimised() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd_, &ps);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int w = ::GetSystemMetrics(SM_CXICON);
    const int h = ::GetSystemMetrics(SM_CYICON);
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    const int x = (rc.right - rc.left - w + 1) / 2;
    const int y = (rc.bottom - rc.top - h + 1) / 2;
    ::DrawIcon(dc, x, y, icon_);
    ::EndPaint(hwnd_, &ps);
}

HWND Win32Host::Item(int id) {
    HWND item = ::GetDlgItem(hwnd_, id);
    if (!item) {
        throw std::logic_error("dialog " + std::to_string(dialog_.TemplateId()) +
                               " has no control " + std::to_string(id));
    }
    return item;
}

std::string Win32Host::GetText(int id) {
    HWND item = Item(id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    int n = ::GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n));
    return Narrow(text);
}

void Win32Host::SetText(int id, const std::string& text) {
    ::SetWindowTextW(Item(id), Widen(text).c_str());
}

uint32_t Win32Host::GetInt(int id, bool isSigned) {
    BOOL ok = FALSE;
    UINT value = ::GetDlgItemInt(hwnd_, id, &ok, isSigned ? TRUE : FALSE);
    Item(id);
    return ok ? value : 0;
}

void Win32Host::SetInt(int id, int32_t value) {
    Item(id);
    ::SetDlgItemInt(hwnd_, id, static_cast<UINT>(value), TRUE);
}

void Win32Host::FocusAndSelectAll(int id) {
    HWND item = Item(id);
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    ::SendMessageW(item, EM_SETSEL, 0, -1);
}

int Win32Host::GetCheck(int id) {
    Item(id);
    return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED ? 1 : 0;
}

void Win32Host::SetCheck(int id, int state) {
    Item(id);
    ::CheckDlgButton(hwnd_, id, state ? BST_CHECKED : BST_UNCHECKED);
}

void Win32Host::Enable(int id, bool on) {
    ::EnableWindow(Item(id), on ? TRUE : FALSE);
}

bool Win32Host::IsEnabled(int id) {
    return ::IsWindowEnabled(Item(id)) != 0;
}

int Win32Host::AddString(int id, const std::string& text) {
    std::wstring w = Widen(text);
    return static_cast<int>(
        ::SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str())));
}

void Win32Host::SetCurSel(int id, int index) {
    ::SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Host::GetCurSel(int id) {
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
}

int Win32Host::GetCount(int id) {
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
}

bool Win32Host::AppendSystemMenuItem(const std::string& text, int command) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (!menu)
        return false;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), Widen(text).c_str()) != 0;
}

void Win32Host::SetWindowIcon(int iconId) {
    // The system's standard icon size, shared (the system frees it with the program).
    icon_ = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXICON),
                                            ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    if (!icon_)
        return;
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

void Win32Host::EndDialog(int result) {
    ::EndDialog(hwnd_, result);
}

int Win32Host::MessageBox(const MessageRequest& request) {
    return ::MessageBoxW(hwnd_, Widen(request.text).c_str(), Widen(ApplicationName()).c_str(),
                         MessageBoxFlags(request.buttons, request.icon));
}

std::optional<std::string> Win32Host::FileDialog(const FileDialogRequest& request) {
    const std::wstring filter = FilterOf(request.filter);
    const std::wstring folder = Widen(FolderOf(request.initialPath));
    const std::wstring defExt = Widen(request.defaultExt);
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = Widen(FileNameOf(request.initialPath));
    if (name.size() < file.size())
        std::copy(name.begin(), name.end(), file.begin());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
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

std::optional<ColourRef> Win32Host::ChooseColour(ColourRef initial) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hwnd_;
    cc.rgbResult = initial;
    cc.lpCustColors = g_customColours;
    cc.Flags = CC_RGBINIT;
    if (!win32::ShowColourDialog(&cc))
        return std::nullopt;
    return static_cast<ColourRef>(cc.rgbResult);
}

int Win32Host::RunModal(CDialog& child) {
    return Run(child, hwnd_);
}

void Win32Host::RunWithProgress(const std::string& text, const std::function<void()>& work) {
    EventHandle ended;
    std::exception_ptr failure;
    std::thread worker;
    if (ended.Get()) {
        try {
            worker = std::thread([&] {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
                ::SetEvent(ended.Get());
            });
        } catch (const std::system_error&) {
        }
    }
    if (!worker.joinable()) {
        work();  // no thread to be had: the work runs here, without a window
        return;
    }

    // The window is disabled, so the system drops the user's clicks, keys and close box; its
    // messages still come, so it paints.
    busy_ = true;
    HWND focus = ::GetFocus();  // given back if disabling the window took it away
    const bool wasEnabled = ::EnableWindow(hwnd_, FALSE) == 0;
    HWND progress = nullptr;
    std::optional<WPARAM> quit;
    auto finish = [&] {
        // What was posted meanwhile is dropped now rather than delivered afterwards.
        DispatchWaiting(quit);
        // The owner first, so that it becomes the active window again when the progress
        // window goes.
        if (wasEnabled)
            ::EnableWindow(hwnd_, TRUE);
        if (progress)
            ::DestroyWindow(progress);
        if (focus && ::GetFocus() != focus && ::IsWindow(focus) && ::GetActiveWindow() == hwnd_)
            ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
        busy_ = false;
        worker.join();
        if (quit)
            ::PostQuitMessage(static_cast<int>(*quit));
    };
    try {
        const ULONGLONG showAt = ::GetTickCount64() + kProgressDelayMs;
        bool shown = false;
        for (;;) {
            DWORD timeout = INFINITE;
            if (!shown) {
                const ULONGLONG now = ::GetTickCount64();
                timeout = now >= showAt ? 0 : static_cast<DWORD>(showAt - now);
            }
            HANDLE handle = ended.Get();
            const DWORD wait = ::MsgWaitForMultipleObjects(1, &handle, FALSE, timeout, QS_ALLINPUT);
            if (wait == WAIT_OBJECT_0)
                break;
            if (wait == WAIT_FAILED) {
                ::WaitForSingleObject(handle, INFINITE);
                break;
            }
            if (wait == WAIT_TIMEOUT && !shown) {
                shown = true;
                const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
                win32::LoadCommonControls(&icc);
                const std::vector<uint32_t> tpl = BuildProgressTemplate(
                    ApplicationName(), res::FormatText(res::LoadText(res::kTextCopying), text));
                progress = ::CreateDialogIndirectParamW(
                    Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), hwnd_, &ProgressProc,
                    0);
                if (progress) {
                    CentreOver(progress, hwnd_);
                    ::ShowWindow(progress, SW_SHOW);
                    ::UpdateWindow(progress);
                }
            }
            DispatchWaiting(quit);
        }
    } catch (...) {
        ::WaitForSingleObject(ended.Get(), INFINITE);
        finish();
        throw;
    }
    finish();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace utaba::win32
