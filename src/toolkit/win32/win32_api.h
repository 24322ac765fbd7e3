// The Windows API for the toolkit's Windows side and the Win32 front end, and the conversions
// between the program's UTF-8 texts and the UTF-16 texts of the wide-character calls.
//
// <windows.h> defines macros that collide with names of our own (MessageBox, GetProfileString,
// IDOK, ...); this header removes them, so code that includes it calls the wide functions by
// their full names (MessageBoxW) and means our names when it writes ours.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef MessageBox
#undef GetProfileString
#undef GetProfileInt
#undef WriteProfileString
#undef CopyFile
#undef IDOK
#undef IDCANCEL
#undef IDYES
#undef IDNO

#include <string>
#include <string_view>

namespace utaba::win32 {

// UTF-8 to UTF-16. An invalid UTF-8 sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

}  // namespace utaba::win32
