#include "platform/win32/layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace utaba::win32 {
namespace {

bool HasOwnText(res::ControlKind kind) {
    return kind == res::ControlKind::Label || kind == res::ControlKind::RadioButton ||
           kind == res::ControlKind::CheckBox;
}

// GetWindowRect answers in screen coordinates; both corners are mapped as two points, so the
// result compares directly with the dialog's client rectangle.
RECT RectIn(HWND dialog, HWND item) {
    RECT r{};
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

void CentreOver(HWND window, HWND owner) {
    RECT o{}, d{};
    ::GetWindowRect(owner, &o);
    ::GetWindowRect(window, &d);
    // With an owner from 100 to 500 and a window 200 wide, x is 100 + (400 - 200) / 2 = 200. A
    // window wider than its owner sticks out on both sides.
    const int x = o.left + ((o.right - o.left) - (d.right - d.left)) / 2;
    const int y = o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<HWND> ItemsOf(HWND dialog) {
    std::vector<HWND> items;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        items.push_back(c);
    return items;
}

void FitTexts(HWND dialog, const res::DialogTemplate& t, const std::vector<HWND>& items) {
    HDC dc = ::GetDC(dialog);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)));
    RECT client{};
    ::GetClientRect(dialog, &client);
    RECT margin{0, 0, 4, 0};
    ::MapDialogRect(dialog, &margin);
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

}  // namespace utaba::win32
