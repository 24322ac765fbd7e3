// A strict UTF-8 check of our own, independent of the program's text code, for tests and fuzz
// targets that must tell whether a text that the program made is well formed.
#pragma once

#include <string_view>

namespace utaba::testing {

// True when `text` is well-formed UTF-8: no stray continuation byte, no sequence cut short, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace utaba::testing
