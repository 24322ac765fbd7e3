// The tooltips of a dialog's controls. The tooltip window is a common control: it is made when
// the pointer first rests on a control that has a tip, so that a run that never points at one
// loads no common controls.
#pragma once

#include <map>
#include <string>

#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

class Tooltips {
  public:
    Tooltips() = default;
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;
    ~Tooltips() { Destroy(); }

    // `text` becomes the tip of control `item` (an empty text: none).
    void Set(HWND item, const std::wstring& text);
    // The pointer is over `under`, a window of `dialog` (WM_SETCURSOR).
    void Pointed(HWND dialog, HWND under);
    // The tooltip window of the control `item` shows, once made; nullptr before.
    HWND Window() const { return tip_; }
    void Destroy();

  private:
    void Add(HWND item, std::wstring& text);

    HWND dialog_ = nullptr;
    HWND tip_ = nullptr;
    std::map<HWND, std::wstring> texts_;
};

}  // namespace utaba::win32
