#include "platform/win32/win32_dialog_host.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/win32/accessibility.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/layout.h"
#include "platform/win32/progress.h"
#include "platform/win32/services.h"
#include "platform/win32/system_dlls.h"
#include "res/templates.h"
#include "songdata/song_settings.h"

namespace utaba::win32 {
namespace {

bool IsList(int templateId, int controlId) {
    const res::ControlTemplate* c = res::FindTemplate(templateId).Find(controlId);
    return c && c->kind == res::ControlKind::DropDownList;
}

// Lets list box `rows` scroll sideways as far as its widest row, `text` among them.
void WidenScrolling(HWND rows, const std::wstring& text) {
    HDC dc = ::GetDC(rows);
    if (!dc)
        return;
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(rows, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(rows, dc);
    const auto extent = ::SendMessageW(rows, LB_GETHORIZONTALEXTENT, 0, 0);
    if (size.cx + 8 > extent)
        ::SendMessageW(rows, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(size.cx + 8), 0);
}

bool IsListBox(int templateId, int controlId) {
    const res::ControlTemplate* c = res::FindTemplate(templateId).Find(controlId);
    return c && c->kind == res::ControlKind::ListBox;
}

// The keys of the dialogs open beside a modal one. The modal loop that runs (the main dialog's,
// or a box's over it) hands each message to its own dialog manager, which passes it to the
// thread's message filters first; this filter hands the keys meant for a dialog beside it to
// that dialog's manager, so that Tab, Enter and Escape work there as in a dialog of its own.
class KeysOfModeless {
  public:
    static void Add(HWND dialog) {
        if (dialogs_.empty())
            hook_ = ::SetWindowsHookExW(WH_MSGFILTER, &Filter, nullptr, ::GetCurrentThreadId());
        dialogs_.push_back(dialog);
    }
    static void Remove(HWND dialog) {
        std::erase(dialogs_, dialog);
        if (dialogs_.empty() && hook_) {
            ::UnhookWindowsHookEx(hook_);
            hook_ = nullptr;
        }
    }

  private:
    static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        // The dialog manager called here calls the filters again: that call passes.
        if (code >= 0 && !inside_ && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
            for (HWND dialog : dialogs_) {
                if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd))
                    continue;
                inside_ = true;
                const BOOL handled = ::IsDialogMessageW(dialog, msg);
                inside_ = false;
                if (handled)
                    return TRUE;
                break;
            }
        }
        return ::CallNextHookEx(hook_, code, wParam, lParam);
    }

    static inline thread_local std::vector<HWND> dialogs_;
    static inline thread_local HHOOK hook_ = nullptr;
    static inline thread_local bool inside_ = false;
};

}  // namespace

// The other windows of the family disabled for the life of a modal service of one of them;
// each is enabled again unless it was disabled already.
class Win32DialogHost::OthersDisabled {
  public:
    explicit OthersDisabled(const Win32DialogHost& host) {
        for (HWND other : host.Others()) {
            if (::EnableWindow(other, FALSE) == 0)
                disabled_.push_back(other);
        }
    }
    ~OthersDisabled() {
        for (HWND other : disabled_) {
            if (::IsWindow(other))
                ::EnableWindow(other, TRUE);
        }
    }
    OthersDisabled(const OthersDisabled&) = delete;
    OthersDisabled& operator=(const OthersDisabled&) = delete;

  private:
    std::vector<HWND> disabled_;
};

Win32DialogHost::~Win32DialogHost() {
    modeless_.clear();
    if (!opener_)
        return;  // Run attached and detaches the dialog
    if (hwnd_ && ::IsWindow(hwnd_))
        ::DestroyWindow(hwnd_);
    dialog_.Attach(nullptr);
}

std::vector<HWND> Win32DialogHost::Others() const {
    const Win32DialogHost& first = opener_ ? *opener_ : *this;
    std::vector<HWND> others;
    if (&first != this && first.hwnd_)
        others.push_back(first.hwnd_);
    for (const auto& beside : first.modeless_) {
        if (beside.get() != this && !beside->ended_ && beside->hwnd_)
            others.push_back(beside->hwnd_);
    }
    return others;
}

RECT SwatchRect(const RECT& entry) {
    const int side = std::max(0, static_cast<int>(entry.bottom - entry.top) - 4);
    const LONG top = entry.top + (entry.bottom - entry.top - side) / 2;
    return {entry.left + 2, top, entry.left + 2 + side, top + side};
}

int Win32DialogHost::Run(CDialog& dialog, HWND owner) {
    ComApartment com;
    Win32DialogHost host(dialog);
    dialog.Attach(&host);
    std::vector<uint32_t> tpl =
        BuildDialogTemplate(res::FindTemplate(dialog.TemplateId()), dialog.AcceptsDroppedFiles());
    INT_PTR result =
        ::DialogBoxIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), owner,
                                  &Win32DialogHost::Proc, reinterpret_cast<LPARAM>(&host));
    dialog.Attach(nullptr);
    if (host.escaped_)
        std::rethrow_exception(host.escaped_);
    if (result == -1)
        throw std::runtime_error("the dialog could not be created");
    return static_cast<int>(result);
}

INT_PTR CALLBACK Win32DialogHost::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MEASUREITEM) {
        // Sent while the lists are made, before the dialog is initialised.
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_COMBOBOX)
            return FALSE;
        item->itemHeight = static_cast<UINT>(EntryHeight(hwnd));
        return TRUE;
    }
    // The host sits in the dialog's own user word, read without asking the window system: a
    // window property is a round trip to the server under Wine, for each of the sixty-odd
    // messages that a start sends here.
    if (msg == WM_INITDIALOG) {
        auto* host = reinterpret_cast<Win32DialogHost*>(lParam);
        host->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(host));
    }
    auto* host = reinterpret_cast<Win32DialogHost*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!host)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        if (host->opener_) {
            KeysOfModeless::Remove(hwnd);
            host->hwnd_ = nullptr;
        }
        return FALSE;
    }
    if (host->escaped_)
        return FALSE;
    try {
        return host->Handle(msg, wParam, lParam);
    } catch (...) {
        // A dialog beside another has no loop to end: its opener's loop ends and throws it.
        Win32DialogHost* modal = host->opener_ ? host->opener_ : host;
        if (!modal->escaped_)
            modal->escaped_ = std::current_exception();
        ::EndDialog(modal->hwnd_, -1);
        return TRUE;
    }
}

INT_PTR Win32DialogHost::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // While work runs nothing else starts: the window is disabled, and a command that reaches
    // it all the same (posted to it, or a close from the keyboard) is dropped, not kept.
    if (*busy_ && (msg == WM_COMMAND || msg == WM_CLOSE ||
                   (msg == WM_SYSCOMMAND && ((wParam & 0xFFF0) == WPARAM(res::kAboutCommand) ||
                                             (wParam & 0xFFF0) == WPARAM(res::kCardViewCommand)))))
        return TRUE;
    switch (msg) {
        case WM_INITDIALOG: {
            // The main dialog is centred on the screen by its template; the others over their
            // owner.
            // The items are listed once: each look at the window tree is a round trip to the
            // server under Wine, and so is each GetDlgItem.
            const std::vector<HWND> items = ItemsOf(hwnd_);
            for (HWND item : items)
                items_.emplace(::GetDlgCtrlID(item), item);  // the first of a number, as GetDlgItem
            FitTexts(hwnd_, res::FindTemplate(dialog_.TemplateId()), items);
            if (HWND owner = ::GetWindow(hwnd_, GW_OWNER))
                CentreOver(hwnd_, owner);
            NameControls(hwnd_, res::FindTemplate(dialog_.TemplateId()), items);
            const BOOL focusFirst = dialog_.InitDialog() ? TRUE : FALSE;
            // The focus that the window starts with shows its focus ring, as after Tab: the
            // window is used from the keyboard from its first moment (the system hides the ring
            // of a dialog opened by the mouse until a key is pressed). Posted, so that it comes
            // after the dialog manager's own start of the window's keyboard cues.
            ::PostMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
            return focusFirst;
        }
        case WM_DESTROY:
            tips_.Destroy();
            ForgetNames(hwnd_, res::FindTemplate(dialog_.TemplateId()));
            return FALSE;
        case WM_DROPFILES:
            OnDropFiles(wParam);
            return TRUE;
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
            if (IsListBox(dialog_.TemplateId(), id)) {
                if (code == LBN_SELCHANGE)
                    dialog_.SelectionChange(id);
                return TRUE;
            }
            if (IsList(dialog_.TemplateId(), id)) {
                if (code == CBN_SELCHANGE) {
                    TellShownEntry(id);
                    dialog_.SelectionChange(id);
                }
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
        case WM_SETCURSOR:
            tips_.Pointed(hwnd_, reinterpret_cast<HWND>(wParam));
            return FALSE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::kAboutCommand) ||
                (wParam & 0xFFF0) == static_cast<WPARAM>(res::kCardViewCommand)) {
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

void Win32DialogHost::DrawEntry(const DRAWITEMSTRUCT& item) {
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
    if (length > 0) {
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
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        ::DrawFocusRect(dc, &item.rcItem);
}

void Win32DialogHost::PaintMinimised() {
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

HWND Win32DialogHost::Item(int id) {
    const auto known = items_.find(id);
    HWND item = known != items_.end() ? known->second : ::GetDlgItem(hwnd_, id);
    if (!item) {
        throw std::logic_error("dialog " + std::to_string(dialog_.TemplateId()) +
                               " has no control " + std::to_string(id));
    }
    return item;
}

std::string Win32DialogHost::GetText(int id) {
    HWND item = Item(id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    int n = ::GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n));
    return Narrow(text);
}

void Win32DialogHost::SetText(int id, const std::string& text) {
    ::SetWindowTextW(Item(id), Widen(text).c_str());
}

uint32_t Win32DialogHost::GetInt(int id, bool isSigned) {
    BOOL ok = FALSE;
    UINT value = ::GetDlgItemInt(hwnd_, id, &ok, isSigned ? TRUE : FALSE);
    Item(id);
    return ok ? value : 0;
}

void Win32DialogHost::SetInt(int id, int32_t value) {
    // What SetDlgItemInt does for a signed value, on the item already known.
    ::SetWindowTextW(Item(id), std::to_wstring(value).c_str());
}

void Win32DialogHost::FocusAndSelectAll(int id) {
    HWND item = Item(id);
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    ::SendMessageW(item, EM_SETSEL, 0, -1);
}

int Win32DialogHost::GetCheck(int id) {
    return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void Win32DialogHost::SetCheck(int id, int state) {
    ::SendMessageW(Item(id), BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32DialogHost::Enable(int id, bool on) {
    ::EnableWindow(Item(id), on ? TRUE : FALSE);
}

bool Win32DialogHost::IsEnabled(int id) {
    return ::IsWindowEnabled(Item(id)) != 0;
}

int Win32DialogHost::AddString(int id, const std::string& text) {
    std::wstring w = Widen(text);
    if (IsListBox(dialog_.TemplateId(), id)) {
        HWND rows = Item(id);
        const auto index =
            ::SendMessageW(rows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
        WidenScrolling(rows, w);
        return static_cast<int>(index);
    }
    return static_cast<int>(
        ::SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str())));
}

void Win32DialogHost::SetCurSel(int id, int index) {
    if (IsListBox(dialog_.TemplateId(), id)) {
        ::SendMessageW(Item(id), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    ::SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    TellShownEntry(id);
}

int Win32DialogHost::GetCurSel(int id) {
    if (IsListBox(dialog_.TemplateId(), id))
        return static_cast<int>(::SendMessageW(Item(id), LB_GETCURSEL, 0, 0));
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
}

int Win32DialogHost::GetCount(int id) {
    if (IsListBox(dialog_.TemplateId(), id))
        return static_cast<int>(::SendMessageW(Item(id), LB_GETCOUNT, 0, 0));
    return static_cast<int>(::SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
}

void Win32DialogHost::ResetContent(int id) {
    if (IsListBox(dialog_.TemplateId(), id)) {
        ::SendMessageW(Item(id), LB_RESETCONTENT, 0, 0);
        ::SendMessageW(Item(id), LB_SETHORIZONTALEXTENT, 0, 0);
        return;
    }
    ::SendMessageW(Item(id), CB_RESETCONTENT, 0, 0);
    swatches_.erase(id);
    told_.erase(id);
}

void Win32DialogHost::SetDescription(int id, const std::string& text) {
    HWND item = Item(id);
    const std::wstring wide = Widen(text);
    DescribeControl(item, wide);
    tips_.Set(item, wide);
}

void Win32DialogHost::SetItemColour(int id, int index, std::optional<ColourRef> colour) {
    HWND list = Item(id);
    if (!colour || index < 0 || index >= GetCount(id))
        return;
    swatches_[id][index] = static_cast<COLORREF>(*colour);
    // A list not shown yet (while the dialog starts) paints whole when it shows.
    if (::IsWindowVisible(list))
        ::InvalidateRect(list, nullptr, TRUE);
    // An entry whose text does not name the colour it shows (他) is told with the colour's
    // value, which a sighted user sees in the swatch.
    const std::string text = EntryText(id, index);
    if (PaletteColourNamed(text) != colour)
        told_[id][index] =
            Widen(text) + L" (" + ColourValueText(static_cast<COLORREF>(*colour)) + L")";
    else if (auto list = told_.find(id); list != told_.end())
        list->second.erase(index);
    TellShownEntry(id);
}

std::string Win32DialogHost::EntryText(int id, int index) {
    HWND list = Item(id);
    const auto length = ::SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<size_t>(length));
    return Narrow(entry);
}

void Win32DialogHost::TellShownEntry(int id) {
    auto list = told_.find(id);
    if (list == told_.end())
        return;  // no entry of this list is told otherwise than by its text
    auto entry = list->second.find(GetCurSel(id));
    TellListValue(Item(id), entry == list->second.end() ? std::wstring() : entry->second);
}

bool Win32DialogHost::AppendSystemMenuItem(const std::string& text, int command) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (!menu)
        return false;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), Widen(text).c_str()) != 0;
}

void Win32DialogHost::SetWindowIcon(int iconId) {
    // The system's standard icon size, shared (the system frees it with the program).
    icon_ = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXICON),
                                            ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    if (!icon_)
        return;
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

void Win32DialogHost::EndDialog(int result) {
    for (const auto& beside : modeless_) {
        if (!beside->ended_)
            beside->EndDialog(IDCANCEL);
    }
    if (!opener_) {
        ::EndDialog(hwnd_, result);
        return;
    }
    // Without a modal loop of its own the window goes now; the system gives the activation
    // back to its owner.
    ended_ = true;
    if (hwnd_)
        ::DestroyWindow(hwnd_);
}

int Win32DialogHost::MessageBox(const MessageRequest& request) {
    const OthersDisabled others(*this);
    return ShowMessageBox(hwnd_, request);
}

std::optional<std::string> Win32DialogHost::FileDialog(const FileDialogRequest& request) {
    const OthersDisabled others(*this);
    return ShowFileDialog(hwnd_, request);
}

std::optional<ColourRef> Win32DialogHost::ChooseColour(ColourRef initial) {
    const OthersDisabled others(*this);
    return ShowColourChooser(hwnd_, initial);
}

std::optional<std::string> Win32DialogHost::ChooseFolder(const std::string& initialFolder) {
    const OthersDisabled others(*this);
    return ShowFolderChooser(hwnd_, initialFolder);
}

int Win32DialogHost::RunModal(CDialog& child) {
    const OthersDisabled others(*this);
    return Run(child, hwnd_);
}

void Win32DialogHost::OpenModeless(CDialog& child) {
    for (const auto& beside : modeless_) {
        if (&beside->dialog_ == &child && !beside->ended_) {
            if (::IsIconic(beside->hwnd_))
                ::ShowWindow(beside->hwnd_, SW_RESTORE);
            ::SetActiveWindow(beside->hwnd_);
            return;
        }
    }
    std::erase_if(modeless_, [](const auto& beside) { return beside->ended_; });
    auto host = std::make_unique<Win32DialogHost>(child);
    host->opener_ = this;
    host->busy_ = busy_;
    child.Attach(host.get());
    const std::vector<uint32_t> tpl =
        BuildDialogTemplate(res::FindTemplate(child.TemplateId()), child.AcceptsDroppedFiles());
    Win32DialogHost& opened = *modeless_.emplace_back(std::move(host));
    if (!::CreateDialogIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                      hwnd_, &Win32DialogHost::Proc,
                                      reinterpret_cast<LPARAM>(&opened))) {
        opened.ended_ = true;  // no window to be had: nothing opens
        return;
    }
    if (opened.ended_ || !opened.hwnd_)
        return;  // it ended during its initialisation
    KeysOfModeless::Add(opened.hwnd_);
    ::ShowWindow(opened.hwnd_, SW_SHOW);
}

bool Win32DialogHost::IsOpen(const CDialog& child) {
    return std::any_of(modeless_.begin(), modeless_.end(), [&child](const auto& beside) {
        return &beside->dialog_ == &child && !beside->ended_;
    });
}

void Win32DialogHost::OnDropFiles(WPARAM wParam) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> paths;
    // Nothing starts while work runs or a modal window stands over this one.
    if (!*busy_ && ::IsWindowEnabled(hwnd_) && dialog_.AcceptsDroppedFiles()) {
        const UINT count = QueryDroppedFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = QueryDroppedFile(drop, i, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            path.resize(QueryDroppedFile(drop, i, path.data(), length + 1));
            paths.push_back(Narrow(path));
        }
    }
    FinishDrop(drop);
    if (!paths.empty())
        dialog_.DropFiles(paths);
}

void Win32DialogHost::RunWithProgress(const std::string& text, const ProgressStep& work) {
    const OthersDisabled others(*this);
    win32::RunWithProgress(hwnd_, text, work, *busy_);
}

}  // namespace utaba::win32
