// Code page conversion on POSIX, through iconv (code page 932 to UTF-8 only for the tests,
// which compare it with the table of cp932_table.h). glibc's "CP932" is the Windows code page 932
// (0x81 0x60 is U+FF5E); its "SHIFT_JIS" is not. It lacks only the five single bytes that
// Windows maps to U+0080 and U+F8F0 to U+F8F3; those are added here.
#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace utaba {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

    // Converts `in`; a sequence that iconv cannot convert is skipped and replaced by
    // `replacement`, unless it is one of code page 932's extra single bytes (or their
    // characters), which glibc's table lacks and Windows maps.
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
            out += Substitute(rest.substr(0, step), replacement, inEnc);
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
    static std::string Substitute(std::string_view bad, std::string_view replacement,
                                  Encoding inEnc) {
        if (inEnc == Encoding::Cp932 && bad.size() == 1) {
            const std::string_view extra = Cp932ExtraByteToUtf8(static_cast<unsigned char>(bad[0]));
            if (!extra.empty())
                return std::string(extra);
        }
        if (inEnc == Encoding::Utf8) {
            if (const unsigned char byte = Cp932ExtraByteFor(bad))
                return std::string(1, static_cast<char>(byte));
        }
        return std::string(replacement);
    }

    iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8BySystem(std::string_view cp932) {
    thread_local Converter conv("UTF-8", "CP932");
    return conv.Convert(cp932, kReplacement, Encoding::Cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
    thread_local Converter conv("CP932", "UTF-8");
    return conv.Convert(utf8, "?", Encoding::Utf8);
}

}  // namespace utaba
