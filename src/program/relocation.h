// The relocation table of the song program image: every address operand that points into the
// program itself, so that the program can be moved to the place where it is written.
#pragma once

#include "app/song_data.h"
#include "toolkit/dialog.h"

namespace utaba {

// Walks state.programImage (state.programLength bytes) from its first byte by the walk rules
// and records, in order, every operand of 0x81, 0x82 and 0xE0 whose value is below the program
// length as a signed number (so -1, "no address", and every other negative value are recorded
// too). Makes state.relocTable on its first run and reuses it; each scan starts from an empty
// table. An instruction cut off by the end of the image records nothing and ends the walk.
// Returns true when the whole image was walked; false after message 116 was shown when more
// than kRelocCapacity entries were needed (the table then holds the first kRelocCapacity).
// Changes nothing but relocTable and relocCount.
bool ScanRelocations(CSongData& state, CDialog& dialog);

}  // namespace utaba
