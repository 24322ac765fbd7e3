// The characters of code page 932 as this system's converter has them, made by
// scripts/make-cp932-table from glibc's iconv "CP932" (cp932_table.cpp). Each entry is a
// character's UTF-8 form as one number, its bytes from the lowest byte up and their count in
// the highest byte (so that it can be written out in one step), or 0 for a byte or a pair that
// is no character.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace utaba {

// The lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, and the trail bytes 0x40 to 0xFC.
constexpr size_t kCp932Leads = 60;
constexpr size_t kCp932Trails = 189;
constexpr unsigned kCp932FirstTrail = 0x40;

// The character of each byte on its own: none for a lead byte and for the five extra bytes of
// Cp932ExtraByteToUtf8, which glibc's table lacks.
extern const uint32_t kCp932Single[256];

// The character of each lead byte and trail byte, by the lead's index (Cp932LeadIndex) and
// the trail byte less kCp932FirstTrail.
extern const uint32_t kCp932Double[kCp932Leads][kCp932Trails];

// The number of bytes of an entry's UTF-8 form: 0 for no character.
constexpr unsigned Cp932EntryLength(uint32_t entry) {
    return entry >> 24;
}

// The index of lead byte `b` in kCp932Double, or kCp932Leads when `b` is no lead byte.
constexpr size_t Cp932LeadIndex(unsigned char b) {
    if (b >= 0x81 && b <= 0x9F)
        return b - 0x81u;
    if (b >= 0xE0 && b <= 0xFC)
        return b - 0xE0u + 31;
    return kCp932Leads;
}

// Writes the character of table entry `entry` at `out`; returns the byte after it. The four
// bytes are written in one step: the room must have a byte to spare after the character (as
// Cp932Utf8Room's has).
inline char* Cp932Put(char* out, uint32_t entry) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &entry, 4);
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<char>(entry >> 8 * k);
    }
    return out + Cp932EntryLength(entry);
}

// Converts the characters from `in` up to `end` to `out` as long as they are the common ones:
// a byte below 0x80, which stands for itself, or a lead byte with its trail byte, one look-up
// in the table. Returns the byte where it stopped: `end`, or one that is none of them (a
// single byte of 0x80 or more, a pair that is no character, a lead byte at the end); `out`
// has moved past what was written. A character takes at most one and a half times its bytes,
// and Cp932Put writes one byte past it.
inline const unsigned char* Cp932CommonRun(const unsigned char* in, const unsigned char* end,
                                           char*& out) {
    char* to = out;
    while (in < end) {
        const unsigned char b = *in;
        if (b < 0x80) {
            *to++ = static_cast<char>(b);
            ++in;
            continue;
        }
        const size_t lead = Cp932LeadIndex(b);
        const unsigned t = in + 1 < end ? in[1] - kCp932FirstTrail : kCp932Trails;
        const uint32_t pair = lead < kCp932Leads && t < kCp932Trails ? kCp932Double[lead][t] : 0;
        if (pair == 0)
            break;
        to = Cp932Put(to, pair);
        in += 2;
    }
    out = to;
    return in;
}

}  // namespace utaba
