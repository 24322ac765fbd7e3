// Code page 932 to UTF-8 through the table of cp932_table.h, the same on every system. A word
// file holds a few hundred short words; a call of the system's converter costs more than a
// word's characters, a look-up in the table a few instructions.
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/cp932_table.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

constexpr uint32_t kReplacement = 0x03BDBFEF;  // U+FFFD as a table entry

// Writes the character of table entry `entry` at `out`; returns the byte after it. The four
// bytes are written in one step (the room of Cp932Utf8Room has a byte to spare for it).
inline char* Put(char* out, uint32_t entry) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &entry, 4);
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<char>(entry >> 8 * k);
    }
    return out + Cp932EntryLength(entry);
}

}  // namespace

size_t Cp932ToUtf8(std::string_view cp932, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* const end = in + cp932.size();
    char* const start = out;
    while (in < end) {
        const unsigned char b = *in;
        // The bytes below 0x80 stand for themselves (the table has each as its own character):
        // the common letters and digits take no look-up.
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            ++in;
            continue;
        }
        const size_t lead = Cp932LeadIndex(b);
        if (lead < kCp932Leads && in + 1 < end) {
            const unsigned t = in[1] - kCp932FirstTrail;
            const uint32_t pair = t < kCp932Trails ? kCp932Double[lead][t] : 0;
            if (pair != 0) {
                out = Put(out, pair);
                in += 2;
                continue;
            }
            // Not a character: the pair is replaced as one, unless the trail byte could be no
            // trail byte (it is then a character of its own).
            const unsigned char trail = in[1];
            out = Put(out, kReplacement);
            in += trail < 0x40 || trail == 0x7F || trail > 0xFC ? 1 : 2;
            continue;
        }
        if (lead < kCp932Leads) {  // a lead byte at the end
            out = Put(out, kReplacement);
            ++in;
            continue;
        }
        if (const uint32_t single = kCp932Single[b]; single != 0) {
            out = Put(out, single);
        } else {
            // One of the extra single bytes, which Windows maps and glibc's table lacks.
            const std::string_view extra = Cp932ExtraByteToUtf8(b);
            out += extra.copy(out, extra.size());
        }
        ++in;
    }
    return static_cast<size_t>(out - start);
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out(Cp932Utf8Room(cp932.size()), '\0');
    out.resize(Cp932ToUtf8(cp932, out.data()));
    return out;
}

}  // namespace utaba
