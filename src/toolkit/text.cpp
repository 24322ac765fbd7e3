#include "toolkit/text.h"

namespace utaba {
namespace {

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `text[pos]`, or 1 when the bytes there are not
// one: a stray continuation byte, a byte that never starts a sequence, an overlong or surrogate
// form, or a lead byte whose continuation bytes are missing or wrong. Such a byte is a character
// of its own, so it never swallows a separator or any other byte after it.
size_t Utf8SequenceLength(std::string_view text, size_t pos) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (b == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    if (pos + len > text.size() || at(1) < lo || at(1) > hi)
        return 1;
    for (size_t i = 2; i < len; ++i) {
        if (!IsContinuation(at(i)))
            return 1;
    }
    return len;
}

// Bytes that the character `ch` (one UTF-8 character) takes in code page 932: 1 for ASCII and
// the half-width katakana, 2 for any other character the code page holds, and 1 for one it
// cannot hold (it is stored as "?").
size_t Cp932Length(std::string_view ch) {
    if (static_cast<unsigned char>(ch[0]) < 0x80)
        return 1;
    return Utf8ToCp932(ch).size();
}

// The bytes of Cp932ExtraByteToUtf8 with their characters in UTF-8.
struct ExtraByte {
    unsigned char byte;
    std::string_view utf8;
};
constexpr ExtraByte kCp932ExtraBytes[] = {
    {0x80, "\xC2\x80"},      // U+0080
    {0xA0, "\xEF\xA3\xB0"},  // U+F8F0
    {0xFD, "\xEF\xA3\xB1"},  // U+F8F1
    {0xFE, "\xEF\xA3\xB2"},  // U+F8F2
    {0xFF, "\xEF\xA3\xB3"},  // U+F8F3
};

}  // namespace

std::string_view Cp932ExtraByteToUtf8(unsigned char byte) {
    for (const ExtraByte& e : kCp932ExtraBytes) {
        if (e.byte == byte)
            return e.utf8;
    }
    return {};
}

unsigned char Cp932ExtraByteFor(std::string_view utf8Char) {
    for (const ExtraByte& e : kCp932ExtraBytes) {
        if (e.utf8 == utf8Char)
            return e.byte;
    }
    return 0;
}

size_t CharLength(std::string_view text, size_t pos, Encoding enc) {
    if (pos >= text.size())
        return 0;
    unsigned char b = static_cast<unsigned char>(text[pos]);
    if (enc == Encoding::Utf8)
        return Utf8SequenceLength(text, pos);
    return IsCp932LeadByte(b) && pos + 1 < text.size() ? 2 : 1;
}

size_t FindLastChar(std::string_view text, char ch, Encoding enc) {
    size_t found = std::string_view::npos;
    for (size_t pos = 0; pos < text.size(); pos += CharLength(text, pos, enc)) {
        if (text[pos] == ch)
            found = pos;
    }
    return found;
}

std::string_view CutToBytes(std::string_view text, size_t maxBytes, Encoding enc) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len = CharLength(text, pos, enc);
        if (pos + len > maxBytes)
            break;
        pos += len;
    }
    return text.substr(0, pos);
}

std::string_view CutToCp932Bytes(std::string_view utf8, size_t maxBytes) {
    size_t pos = 0, bytes = 0;
    while (pos < utf8.size()) {
        const size_t len = CharLength(utf8, pos);
        bytes += Cp932Length(utf8.substr(pos, len));
        if (bytes > maxBytes)
            break;
        pos += len;
    }
    return utf8.substr(0, pos);
}

bool EqualsNoCase(std::string_view a, std::string_view b, Encoding enc) {
    if (a.size() != b.size())
        return false;
    size_t pos = 0;
    while (pos < a.size()) {
        size_t len = CharLength(a, pos, enc);
        if (len == 1) {
            char x = a[pos], y = b[pos];
            if (x >= 'a' && x <= 'z')
                x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<char>(y - 'a' + 'A');
            if (x != y)
                return false;
        } else if (a.substr(pos, len) != b.substr(pos, len)) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::string FolderOf(std::string_view path, char sep, Encoding enc) {
    size_t p = FindLastChar(path, sep, enc);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p));
}

std::string JoinPath(std::string_view folder, std::string_view name, char sep) {
    std::string path(folder);
    if (!path.empty() && path.back() != sep)
        path += sep;
    path += name;
    return path;
}

std::string FolderWithSeparator(std::string_view path, char sep, Encoding enc) {
    size_t p = FindLastChar(path, sep, enc);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string FileNameOf(std::string_view path, char sep, Encoding enc) {
    size_t p = FindLastChar(path, sep, enc);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtensionOf(std::string_view path, char sep, Encoding enc) {
    size_t nameStart = FindLastChar(path, sep, enc);
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    std::string_view name = path.substr(nameStart);
    size_t dot = FindLastChar(name, '.', enc);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string WithoutExtension(std::string_view path, char sep, Encoding enc) {
    std::string ext = ExtensionOf(path, sep, enc);
    return std::string(path.substr(0, path.size() - ext.size()));
}

}  // namespace utaba
