#include "toolkit/text.h"


namespace utaba {
namespace {

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

size_t Utf8SequenceLength(unsigned char b) {
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1;  // a stray continuation or invalid byte counts as one character
}

}  // namespace

size_t CharLength(std::string_view text, size_t pos, Encoding enc) {
    if (pos >= text.size())
        return 0;
    unsigned char b = static_cast<unsigned char>(text[pos]);
    size_t len = enc == Encoding::Cp932 ? (IsCp932LeadByte(b) ? 2 : 1) : Utf8SequenceLength(b);
    if (pos + len > text.size())
        len = text.size() - pos;
    return len;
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
