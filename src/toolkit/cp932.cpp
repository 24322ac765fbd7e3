// Code page 932 to UTF-8 through the table of cp932_table.h, the same on every system. A word
// file holds a few hundred short words; a call of the system's converter costs more than a
// word's characters, a look-up in the table a few instructions.
#include <string>
#include <string_view>

#include "toolkit/cp932_table.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Writes the UTF-8 form of `ch` (below U+FFFF) at `out`; returns the byte after it.
inline char* PutUtf8(char* out, unsigned ch) {
    if (ch < 0x80) {
        *out++ = static_cast<char>(ch);
    } else if (ch < 0x800) {
        *out++ = static_cast<char>(0xC0 | ch >> 6);
        *out++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | ch >> 12);
        *out++ = static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

constexpr unsigned kReplacement = 0xFFFD;

}  // namespace

size_t Cp932ToUtf8(std::string_view cp932, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const size_t n = cp932.size();
    char* const start = out;
    size_t pos = 0;
    while (pos < n) {
        const unsigned char b = in[pos];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            ++pos;
            continue;
        }
        if (const unsigned ch = kCp932Single[b]; ch != kCp932None) {
            out = PutUtf8(out, ch);
            ++pos;
            continue;
        }
        const size_t lead = Cp932LeadIndex(b);
        if (lead == kCp932Leads) {
            // One of the extra single bytes, which Windows maps and glibc's table lacks.
            const std::string_view extra = Cp932ExtraByteToUtf8(b);
            out += extra.copy(out, extra.size());
            ++pos;
            continue;
        }
        if (pos + 1 == n) {  // a lead byte at the end
            out = PutUtf8(out, kReplacement);
            ++pos;
            continue;
        }
        const unsigned char trail = in[pos + 1];
        const unsigned t = trail - kCp932FirstTrail;
        const unsigned ch = t < kCp932Trails ? kCp932Double[lead][t] : kCp932None;
        if (ch != kCp932None) {
            out = PutUtf8(out, ch);
            pos += 2;
            continue;
        }
        // Not a character: the pair is replaced as one, unless the trail byte could be no
        // trail byte (it is then a character of its own).
        out = PutUtf8(out, kReplacement);
        pos += trail < 0x40 || trail == 0x7F || trail > 0xFC ? 1 : 2;
    }
    return static_cast<size_t>(out - start);
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out(Cp932Utf8Room(cp932.size()), '\0');
    out.resize(Cp932ToUtf8(cp932, out.data()));
    return out;
}

}  // namespace utaba
