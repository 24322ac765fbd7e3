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

std::string VolumeRootOf(const std::string& path, size_t /*within*/) {
    const std::wstring wide = win32::Widen(path);
    // The volume's mount point: the drive, the share, or a folder that a volume is mounted on.
    std::wstring root(wide.size() + 2, L'\0');
    if (::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return win32::Narrow(root.c_str());
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\')
        return win32::Narrow(wide.substr(0, 3));
    return {};
}

}  // namespace utaba
