/*
 * Turns paths into absolute ones and tests for folders, with UTF-8 paths at the interface.
 */
#include "toolkit/full_path.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {

std::string FullPathOf(const std::string& path) {
    const std::wstring wide = win32::Widen(path);
    // Without a buffer the call counts the closing null, with one it does not: 5, then 4, for
    // "C:\a". A failure gives the path back unchanged.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return win32::Narrow(full);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace utaba
