#include "platform/win32/host.h"

#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>
// The identifiers of the accessibility service are defined here, not taken from a library.
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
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

// A number that the template does not have counts as not a list.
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

AccessibleNameObserver g_nameObserver = nullptr;

// The message box about to show on this thread, and the window it is centred over.
thread_local HHOOK t_boxHook = nullptr;
thread_local HWND t_boxOwner = nullptr;

LRESULT CALLBACK CentreMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && t_boxOwner) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (::GetWindow(box, GW_OWNER) == t_boxOwner) {
            CentreOver(box, t_boxOwner);
            t_boxOwner = nullptr;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The system places a message box in the middle of the screen; this one stands centred over the
// window that asks, like every other window that a command opens.
class CentredBox {
  public:
    explicit CentredBox(HWND owner) : hook_(t_boxHook), owner_(t_boxOwner) {
        t_boxOwner = owner;
        t_boxHook = ::SetWindowsHookExW(WH_CBT, CentreMessageBox, nullptr, ::GetCurrentThreadId());
    }
    ~CentredBox() {
        if (t_boxHook)
            ::UnhookWindowsHookEx(t_boxHook);
        t_boxHook = hook_;
        t_boxOwner = owner_;
    }
    CentredBox(const CentredBox&) = delete;
    CentredBox& operator=(const CentredBox&) = delete;

  private:
    HHOOK hook_;
    HWND owner_;
};

// COM for this thread while a dialog runs (the accessibility service is a COM object); a thread
// that has COM already keeps its own.
class ComApartment {
  public:
    ComApartment() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok_)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool ok_;
};

// Names each edit and list of `dialog` by its label through the system's accessibility service
// (dynamic annotation). The system's own rule, the static text just before a control, would leave
// some of them unnamed or misnamed, since the template's order is its tab order.
void NameControls(HWND dialog, const res::DialogTemplate& t) {
    IAccPropServices* service = nullptr;
    const HRESULT made =
        ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IAccPropServices, reinterpret_cast<void**>(&service));
    for (const res::ControlTemplate& c : t.controls) {
        const std::string name = res::AccessibleNameOf(t, c.id);
        HWND item = name.empty() ? nullptr : ::GetDlgItem(dialog, c.id);
        if (!item)
            continue;
        const std::wstring wide = Widen(name);
        HRESULT result = made;
        if (service)
            result = service->SetHwndPropStr(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                             PROPID_ACC_NAME, wide.c_str());
        if (g_nameObserver)
            g_nameObserver(item, wide, result);
    }
    if (service)
        service->Release();
}

// Takes the names away again when the window goes, as the service asks.
void ForgetNames(HWND dialog, const res::DialogTemplate& t) {
    IAccPropServices* service = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&service))))
        return;
    MSAAPROPID name = PROPID_ACC_NAME;
    for (const res::ControlTemplate& c : t.controls) {
        HWND item = res::AccessibleNameOf(t, c.id).empty() ? nullptr : ::GetDlgItem(dialog, c.id);
        if (item)
            service->ClearHwndProps(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
    }
    service->Release();
}

bool HasOwnText(res::ControlKind kind) {
    return kind == res::ControlKind::Label || kind == res::ControlKind::RadioButton ||
           kind == res::ControlKind::CheckBox;
}

RECT RectIn(HWND dialog, HWND item) {
    RECT r{};
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Where the dialog's font is wider than the one the template was laid out for (a stand-in for
// "MS UI Gothic"), a text that would be cut grows to its full width, as far as the next control
// on its row or the dialog's edge.
void FitTexts(HWND dialog, const res::DialogTemplate& t) {
    HDC dc = ::GetDC(dialog);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)));
    RECT client{};
    ::GetClientRect(dialog, &client);
    RECT margin{0, 0, 4, 0};
    ::MapDialogRect(dialog, &margin);
    // The items in template order: the numbered ones by number, the others by creation order.
    std::vector<HWND> items;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        items.push_back(c);
    for (size_t i = 0; i < t.controls.size() && i < items.size(); ++i) {
        const res::ControlTemplate& c = t.controls[i];
        if (!HasOwnText(c.kind))
            continue;
        HWND item = items[i];
        const RECT at = RectIn(dialog, item);
        std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
        text.resize(static_cast<size_t>(
            ::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
        RECT need{0, 0, 0, 0};
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                    DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // A button's box and the gap before its text.
        const int box =
            c.kind == res::ControlKind::Label ? 0 : ::GetSystemMetrics(SM_CXMENUCHECK) + 4;
        const int needed = need.right + box + 1;
        if (needed <= at.right - at.left)
            continue;
        LONG room = client.right - margin.right;
        for (HWND other : items) {
            const RECT o = RectIn(dialog, other);
            if (other != item && ::IsWindowVisible(other) && o.left > at.left &&
                o.top < at.bottom && at.top < o.bottom &&
                !(o.left <= at.left && o.right >= at.right))
                room = std::min(room, o.left - 1);
        }
        const int width =
            std::min<LONG>(needed, std::max<LONG>(room - at.left, at.right - at.left));
        ::SetWindowPos(item, nullptr, 0, 0, width, at.bottom - at.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
}

// The height of a list entry: a line of the dialog's font and a pixel above and below.
int EntryHeight(HWND dialog) {
    HDC dc = ::GetDC(dialog);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
    return tm.tmHeight + 2;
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

void ObserveAccessibleNames(AccessibleNameObserver observer) {
    g_nameObserver = observer;
}

// The square is 4 pixels lower than the entry, centred vertically and 2 pixels from the left: an
// entry of 0, 0, 100, 16 gives 2, 2, 14, 14. Entries of 4 pixels or less give an empty square.
RECT SwatchRect(const RECT& entry) {
    const int side = std::max(0, static_cast<int>(entry.bottom - entry.top) - 4);
    const LONG top = entry.top + (entry.bottom - entry.top - side) / 2;
    return {entry.left + 2, top, entry.left + 2 + side, top + side};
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

// The host lives on this stack frame for as long as the window does, and the dialog is detached
// before the host goes. The apartment is declared first so that it outlasts the host.
int Win32Host::Run(CDialog& dialog, HWND owner) {
    ComApartment com;
    Win32Host host(dialog);
    dialog.Attach(&host);
    std::vector<uint32_t> tpl = BuildDialogTemplate(res::FindTemplate(dialog.TemplateId()));
    INT_PTR result =
        ::DialogBoxIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), owner,
                                  &Win32Host::Proc, reinterpret_cast<LPARAM>(&host));
    dialog.Attach(nullptr);
    // Checked before the result, because Proc also ends the dialog with -1 after an exception, and
    // the original error must win over the general one.
    if (host.escaped_)
        std::rethrow_exception(host.escaped_);
    if (result == -1)
        throw std::runtime_error("the dialog could not be created");
    return static_cast<int>(result);
}

INT_PTR CALLBACK Win32Host::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MEASUREITEM) {
        // Sent while the lists are made, before the dialog is initialised.
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_COMBOBOX)
            return FALSE;
        item->itemHeight = static_cast<UINT>(EntryHeight(hwnd));
        return TRUE;
    }
    if (msg == WM_INITDIALOG) {
        auto* host = reinterpret_cast<Win32Host*>(lParam);
        host->hwnd_ = hwnd;
        ::SetPropW(hwnd, kHostProperty, host);
    }
    auto* host = static_cast<Win32Host*>(::GetPropW(hwnd, kHostProperty));
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no host yet and get the
    // default handling.
    if (!host)
        return FALSE;
    // The last message a window receives; a window must remove its own properties before it is
    // gone.
    if (msg == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kHostProperty);
        return FALSE;
    }
    // Once a handler has thrown, the dialog gets no more messages, so the first exception is the
    // one kept.
    if (host->escaped_)
        return FALSE;
    try {
        return host->Handle(msg, wParam, lParam);
    } catch (...) {
        // A C++ exception must not unwind through the system's frames that called this procedure,
        // so it is stored until the modal loop has returned.
        host->escaped_ = std::current_exception();
        ::EndDialog(hwnd, -1);
        return TRUE;
    }
}

INT_PTR Win32Host::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // While work runs nothing else starts: the window is disabled, and a command that reaches
    // it all the same (posted to it, or a close from the keyboard) is dropped, not kept.
    if (busy_ && (msg == WM_COMMAND || msg == WM_CLOSE ||
                  (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == WPARAM(res::kAboutCommand))))
        return TRUE;
    switch (msg) {
        case WM_INITDIALOG: {
            // The main dialog is centred on the screen by its template; the others over their
            // owner.
            FitTexts(hwnd_, res::FindTemplate(dialog_.TemplateId()));
            if (HWND owner = ::GetWindow(hwnd_, GW_OWNER))
                CentreOver(hwnd_, owner);
            NameControls(hwnd_, res::FindTemplate(dialog_.TemplateId()));
            // TRUE lets the system put the focus on the default control; FALSE keeps a focus that
            // the dialog has set itself.
            return dialog_.InitDialog() ? TRUE : FALSE;
        }
        case WM_DESTROY:
            // The child windows still exist at WM_DESTROY, so their handles can be looked up; by
            // WM_NCDESTROY they are gone.
            ForgetNames(hwnd_, res::FindTemplate(dialog_.TemplateId()));
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_COMBOBOX)
                return FALSE;
            DrawEntry(*item);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (IsList(dialog_.TemplateId(), id)) {
                // The system sends this for the user's selections, not for CB_SETCURSEL, so
                // SetCurSel does not call back into the dialog.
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
        // Takes the same path as Escape, so the dialog itself decides whether to end.
        case WM_CLOSE:
            dialog_.Command(IDCANCEL);
            return TRUE;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND number internally, so they are
            // masked off before comparing.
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
        // Most dialog messages return their value through DWLP_MSGRESULT, but this one is returned
        // directly; both are set.
        case WM_QUERYDRAGICON:
            ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(icon_));
            return reinterpret_cast<INT_PTR>(icon_);
        default:
            return FALSE;
    }
}

void Win32Host::DrawEntry(const DRAWITEMSTRUCT& item) {
    // The lists draw their entries themselves, so that an entry can show its colour's swatch
    // before its text.
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1))
        return;  // nothing chosen: an empty field
    const auto& colours = swatches_[static_cast<int>(item.CtlID)];
    RECT text = item.rcItem;
    text.left += 2;
    // In a list with at least one colour, entries without one are indented too, so that the texts
    // line up: with a left edge of 0 and a height of 16 the text starts at 18, against 2 in a
    // plain list.
    if (!colours.empty()) {
        const RECT swatch = SwatchRect(item.rcItem);
        text.left = swatch.right + 4;
        auto found = colours.find(static_cast<int>(item.itemID));
        if (found != colours.end()) {
            HBRUSH fill = ::CreateSolidBrush(found->second);
            ::FillRect(dc, &swatch, fill);
            ::DeleteObject(fill);
            // A dark frame, so that black and white show against any background.
            HBRUSH frame = ::CreateSolidBrush(RGB(64, 64, 64));
            ::FrameRect(dc, &swatch, frame);
            ::DeleteObject(frame);
        }
    }
    const auto length = ::SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    // Skips both an empty entry and CB_ERR, which is negative.
    if (length > 0) {
        // One more character for the terminator that CB_GETLBTEXT writes; it is cut off again
        // below.
        std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
        ::SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID,
                       reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(static_cast<size_t>(length));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(disabled   ? COLOR_GRAYTEXT
                                         : selected ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_WINDOWTEXT));
        ::DrawTextW(dc, entry.c_str(), static_cast<int>(entry.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // ODS_NOFOCUSRECT is set while the system hides keyboard cues.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        ::DrawFocusRect(dc, &item.rcItem);
}

void Win32Host::PaintMinimised() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd_, &ps);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int w = ::GetSystemMetrics(SM_CXICON);
    const int h = ::GetSystemMetrics(SM_CYICON);
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    // The added 1 rounds an odd gap up: an icon of 32 in a width of 37 starts at 3, in 36 at 2.
    const int x = (rc.right - rc.left - w + 1) / 2;
    const int y = (rc.bottom - rc.top - h + 1) / 2;
    ::DrawIcon(dc, x, y, icon_);
    ::EndPaint(hwnd_, &ps);
}

// A missing control is a programming error, so it throws instead of letting calls on a null handle
// fail silently. Thrown inside a message handler, it ends the dialog through Proc.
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
    // The length asked for beforehand may be larger than the text, so the count really copied
    // decides.
    text.resize(static_cast<size_t>(n));
    return Narrow(text);
}

void Win32Host::SetText(int id, const std::string& text) {
    ::SetWindowTextW(Item(id), Widen(text).c_str());
}

// Empty, non-numeric or out-of-range text gives 0. A negative number comes back as its bit
// pattern: -5 is 0xFFFFFFFB, which the caller casts back to signed.
uint32_t Win32Host::GetInt(int id, bool isSigned) {
    BOOL ok = FALSE;
    UINT value = ::GetDlgItemInt(hwnd_, id, &ok, isSigned ? TRUE : FALSE);
    // Called only for its check, since GetDlgItemInt reports a missing control just like
    // unreadable text.
    Item(id);
    return ok ? value : 0;
}

void Win32Host::SetInt(int id, int32_t value) {
    Item(id);
    ::SetDlgItemInt(hwnd_, id, static_cast<UINT>(value), TRUE);
}

// WM_NEXTDLGCTL, unlike SetFocus, also keeps the dialog manager's default button border right. The
// range 0 to -1 selects the whole text.
void Win32Host::FocusAndSelectAll(int id) {
    HWND item = Item(id);
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    ::SendMessageW(item, EM_SETSEL, 0, -1);
}

int Win32Host::GetCheck(int id) {
    Item(id);
    // The indeterminate state counts as unchecked.
    return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED ? 1 : 0;
}

// Changes this button alone; other radio buttons of its group keep their state.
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

// Returns the new entry's index, the one SetCurSel and SetItemColour take, or a negative value on
// failure.
int Win32Host::AddString(int id, const std::string& text) {
    std::wstring w = Widen(text);
    return static_cast<int>(
        ::SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str())));
}

// An index of -1 clears the selection.
void Win32Host::SetCurSel(int id, int index) {
    ::SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// With nothing chosen this is CB_ERR, -1.
int Win32Host::GetCurSel(int id) {
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
}

int Win32Host::GetCount(int id) {
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
}

// Colours are kept by list number and entry position, and DrawEntry looks them up by the same
// pair. The control is checked first, so a wrong number throws even without a colour.
void Win32Host::SetItemColour(int id, int index, std::optional<ColourRef> colour) {
    HWND list = Item(id);
    if (!colour || index < 0 || index >= GetCount(id))
        return;
    swatches_[id][index] = static_cast<COLORREF>(*colour);
    ::InvalidateRect(list, nullptr, TRUE);
}

bool Win32Host::AppendSystemMenuItem(const std::string& text, int command) {
    // FALSE asks for this window's own copy of the menu, so other windows' menus stay unchanged.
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
    // Without an icon the window keeps its present one, and Handle leaves painting the minimised
    // window to the system.
    if (!icon_)
        return;
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

// Only marks the dialog as ended: the calling handler runs on to its end before the modal loop
// returns the result to Run.
void Win32Host::EndDialog(int result) {
    ::EndDialog(hwnd_, result);
}

int Win32Host::MessageBox(const MessageRequest& request) {
    const CentredBox centred(hwnd_);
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

// Nests a second host and modal loop, with this window disabled as owner until the child ends. An
// exception from the child leaves Run here and passes on to this dialog's handler.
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
