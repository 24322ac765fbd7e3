/*
 * Keeps one text per control and, when the pointer first reaches a control that has one, makes a
 * single tooltip window to serve them all. Until then Set only stores; Pointed registers the
 * stored texts, and later Set calls also message the live window.
 */
#include "platform/win32/tooltips.h"

#include "platform/win32/layout.h"
#include "platform/win32/system_dlls.h"

namespace utaba::win32 {
namespace {

TTTOOLINFOW ToolOf(HWND dialog, HWND item, std::wstring* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId holds a window handle, and the tooltip subclasses that control to see its mouse
    // messages, so none need relaying.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(item);
    tool.lpszText = text ? text->data() : nullptr;
    return tool;
}

}  // namespace

void Tooltips::Set(HWND item, const std::wstring& text) {
    std::wstring& kept = texts_[item];
    // Read before the overwrite, as the old text picks the message: "a" to "b" updates the tool,
    // "a" to "" deletes it.
    const bool had = !kept.empty();
    kept = text;
    if (!tip_)
        return;
    if (!had) {
        Add(item, kept);
    } else if (text.empty()) {
        TTTOOLINFOW tool = ToolOf(dialog_, item, nullptr);
        ::SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        TTTOOLINFOW tool = ToolOf(dialog_, item, &kept);
        ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void Tooltips::Pointed(HWND dialog, HWND under) {
    if (tip_ || texts_.empty())
        return;
    auto found = texts_.find(under);
    if (found == texts_.end() || found->second.empty())
        return;
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    // Failure leaves tip_ null, so the next pointer message tries again.
    if (!LoadCommonControls(&classes))
        return;
    // Add reads dialog_ through ToolOf, so it is set before the loop.
    dialog_ = dialog;
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, Instance(), nullptr);
    if (!tip_)
        return;
    for (auto& [item, text] : texts_) {
        if (!text.empty())
            Add(item, text);
    }
}

void Tooltips::Add(HWND item, std::wstring& text) {
    TTTOOLINFOW tool = ToolOf(dialog_, item, &text);
    ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltips::Destroy() {
    if (tip_)
        ::DestroyWindow(tip_);
    // Makes a repeated call harmless, as when the destructor follows WM_DESTROY.
    tip_ = nullptr;
}

}  // namespace utaba::win32
