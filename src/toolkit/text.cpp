#include "toolkit/text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace utaba {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

// One iconv conversion descriptor per direction, opened on first use.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; a sequence that cannot be converted is skipped by `badStep` bytes and
    // replaced by `replacement`.
    std::string Convert(std::string_view in, std::string_view replacement, Encoding inEnc) {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 4);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): replace one character.
            std::string_view rest(src, srcLeft);
            size_t step = CharLength(rest, 0, inEnc);
            if (inEnc == Encoding::Cp932 && step == 2) {
                // A lead byte with a bad trail byte: only the lead byte is bad when the trail
                // byte is a character of its own.
                unsigned char trail = static_cast<unsigned char>(rest[1]);
                if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
                    step = 1;
            }
            out += replacement;
            src += step;
            srcLeft -= step;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        return out;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    thread_local Converter conv("UTF-8", "CP932");
    return conv.Convert(cp932, kReplacement, Encoding::Cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
    thread_local Converter conv("CP932", "UTF-8");
    return conv.Convert(utf8, "?", Encoding::Utf8);
}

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
