// The characters of code page 932 as this system's converter has them, made by
// scripts/make-cp932-table from glibc's iconv "CP932" (cp932_table.cpp). Each entry is a
// character's UTF-8 form as one number, its bytes from the lowest byte up and their count in
// the highest byte (so that it can be written out in one step), or 0 for a byte or a pair that
// is no character.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace utaba
