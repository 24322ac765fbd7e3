// The relocation table of the song program image: every address operand that points into the
// program itself, so that the program can be moved to the place where it is written.
#pragma once

#include <cstdint>
#include <span>

#include "program/reloc_entry.h"
#include "program/song_program.h"

namespace utaba {

// What a scan gives: the entries recorded, and whether more were needed than the table holds.
struct RelocScan {
    int32_t count = 0;
    bool overflow = false;
};

// Walks `image` from its first byte by the walk rules and records into `table`, in order, every
// operand of 0x81, 0x82 and 0xE0 whose value is below the image's length as a signed number (so
// -1, "no address", and every other negative value are recorded too). An instruction cut off by
// the end of the image records nothing and ends the walk. When more entries are needed than
// `table` holds, the scan stops with `overflow` and the table holds the first ones.
RelocScan ScanRelocations(std::span<const uint8_t> image, std::span<RelocEntry> table);

// Scans the program's image into its own table (made on first use and reused; each scan starts
// from an empty table) and sets relocCount. False when the table would need more than
// kRelocCapacity entries; it then holds the first kRelocCapacity. Changes nothing but relocTable
// and relocCount.
bool ScanRelocations(SongProgram& program);

}  // namespace utaba
