/*
 * Converts between UTF-8 and UTF-16, each way in two calls: the first measures, the second fills a
 * string of that size.
 */
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

std::wstring Widen(std::string_view utf8) {
    // The system call rejects length 0, so empty text returns first.
    if (utf8.empty())
        return {};
    const int inLen = static_cast<int>(utf8.size());
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    // An explicit length keeps a closing null out of the result.
    const int inLen = static_cast<int>(wide.size());
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLen, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLen, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace utaba::win32
