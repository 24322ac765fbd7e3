// Code page 932 to UTF-8 through the table of cp932_table.h, the same on every system. A word
// file holds a few hundred short words; a call of the system's converter costs more than a
// word's characters, a look-up in the table a few instructions.
#include <string>
#include <string_view>

#include "toolkit/cp932_table.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

constexpr uint32_t kReplacement = 0x03BDBFEF;  // U+FFFD as a table entry

}  // namespace

size_t Cp932ToUtf8(std::string_view cp932, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* const end = in + cp932.size();
    char* const start = out;
    // The letters, digits and pairs a run at a time, each no more than a look-up; between the
    // runs, the one character that ended the run before.
    while ((in = Cp932CommonRun(in, end, out)) < end) {
        const unsigned char b = *in;
        const size_t lead = Cp932LeadIndex(b);
        if (lead < kCp932Leads && in + 1 < end) {
            // Not a character: the pair is replaced as one, unless the trail byte could be no
            // trail byte (it is then a character of its own).
            const unsigned char trail = in[1];
            out = Cp932Put(out, kReplacement);
            in += trail < 0x40 || trail == 0x7F || trail > 0xFC ? 1 : 2;
            continue;
        }
        if (lead < kCp932Leads) {  // a lead byte at the end
            out = Cp932Put(out, kReplacement);
            ++in;
            continue;
        }
        if (const uint32_t single = kCp932Single[b]; single != 0) {
            out = Cp932Put(out, single);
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
