// The system's error texts on Windows, in the user's language.
#include <windows.h>

#include "toolkit/failure_reason.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a new buffer's address in text, hence
    // the cast here and LocalFree below. With inserts ignored, a %1 stays as it is.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    if (text)
        ::LocalFree(text);
    // System texts usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    return win32::Narrow(wide);
}

}  // namespace utaba
