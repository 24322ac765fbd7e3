/*
 * Walks a program image instruction by instruction and lists the operands that a splice later
 * shifts to the program's new base, so a newly loaded image needs a scan before it is relocated.
 */
#include "program/relocation.h"

#include "program/walk.h"

namespace utaba {

RelocScan ScanRelocations(std::span<const uint8_t> image, std::span<RelocEntry> table) {
    RelocScan scan;
    const size_t size = image.size();
    for (size_t pos = 0; pos < size;) {
        Instruction ins = DecodeInstruction(image.data(), size, pos);
        if (!ins.complete)
            break;
        if (ins.hasAddress) {
            // In a 100-byte image 99 and -1 pass and 100 does not; an unsigned compare would lose
            // the negatives.
            const int32_t address = ReadLe32(image.data() + pos + 1);
            // Below the length as signed numbers: the operand points into the program.
            if (static_cast<int64_t>(address) < static_cast<int64_t>(size)) {
                // Checked only when an entry is due, so an exactly full table is no overflow.
                if (static_cast<size_t>(scan.count) >= table.size()) {
                    scan.overflow = true;
                    return scan;
                }
                table[scan.count++] = RelocEntry{static_cast<int32_t>(pos + 1), address};
            }
        }
        // Whole-instruction steps keep operand bytes from being read as opcodes.
        pos += ins.length;
    }
    return scan;
}

bool ScanRelocations(SongProgram& program) {
    if (!program.relocTable)
        program.relocTable = std::make_unique<RelocEntry[]>(kRelocCapacity);
    RelocScan scan = ScanRelocations(program.Image(), {program.relocTable.get(), kRelocCapacity});
    program.relocCount = scan.count;
    return !scan.overflow;
}

}  // namespace utaba
