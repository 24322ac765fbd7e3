// Code page conversion on Windows, through the system's code page 932 tables (code page 932 to
// UTF-8 only for the tests, which compare it with the table of cp932_table.h).
#include <string>
#include <string_view>

#include "toolkit/text.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {
namespace {

constexpr unsigned kCp932 = 932;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The single bytes 0x80, 0xA0 and 0xFD to 0xFF, which Windows maps to U+0080 and private-use
// characters, take their characters from the table that the POSIX side uses too, whatever
// this system's tables (or MB_ERR_INVALID_CHARS) make of them.
bool IsExtraSingleByte(unsigned char b) {
    return !Cp932ExtraByteToUtf8(b).empty();
}

// Converts `in` as a whole; false when it holds a sequence that is not code page 932, or one
// of the extra single bytes (left to ConvertReplacing).
bool ConvertStrict(std::string_view in, std::wstring& out) {
    for (size_t pos = 0; pos < in.size(); pos += CharLength(in, pos, Encoding::Cp932)) {
        if (IsExtraSingleByte(static_cast<unsigned char>(in[pos])))
            return false;
    }
    const int inLen = static_cast<int>(in.size());
    int n = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, in.data(), inLen, nullptr, 0);
    if (n <= 0)
        return false;
    out.assign(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, in.data(), inLen, out.data(), n);
    return true;
}

// Converts character by character, replacing each invalid one by U+FFFD: the slow path for a
// text with at least one invalid sequence or extra single byte.
std::string ConvertReplacing(std::string_view in) {
    std::string out;
    std::wstring wide;
    size_t pos = 0;
    while (pos < in.size()) {
        size_t step = CharLength(in, pos, Encoding::Cp932);
        const std::string_view extra = Cp932ExtraByteToUtf8(static_cast<unsigned char>(in[pos]));
        if (step == 1 && !extra.empty()) {
            out += extra;
        } else if (ConvertStrict(in.substr(pos, step), wide)) {
            out += win32::Narrow(wide);
        } else {
            // A lead byte with a bad trail byte: only the lead byte is bad when the trail byte
            // is a character of its own.
            if (step == 2) {
                unsigned char trail = static_cast<unsigned char>(in[pos + 1]);
                if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
                    step = 1;
            }
            out += kReplacement;
        }
        pos += step;
    }
    return out;
}

}  // namespace

std::string Cp932ToUtf8BySystem(std::string_view cp932) {
    std::wstring wide;
    if (ConvertStrict(cp932, wide))
        return win32::Narrow(wide);
    return ConvertReplacing(cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::wstring wide = win32::Widen(utf8);
    if (wide.empty())
        return {};
    // No best fit: a character that code page 932 lacks becomes "?", not a look-alike.
    const int inLen = static_cast<int>(wide.size());
    int n = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), inLen, nullptr, 0, "?",
                                  nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), inLen, out.data(), n, "?",
                          nullptr);
    return out;
}

}  // namespace utaba
