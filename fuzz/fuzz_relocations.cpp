// The relocation scan over arbitrary song program images. Checks that the scan reads nothing
// past the image (the image lies in a buffer of exactly its size) and that every entry it makes
// is an address operand of an instruction the walk reached, in rising order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "program/relocation.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SongProgram state;
    state.programImage = std::make_unique<uint8_t[]>(size);
    if (size)
        std::memcpy(state.programImage.get(), data, size);
    state.programLength = static_cast<int32_t>(size);
    const bool whole = ScanRelocations(state);
    if (!whole && state.relocCount != kRelocCapacity)
        abort();
    int32_t previous = 0;
    for (int32_t k = 0; k < state.relocCount; ++k) {
        const RelocEntry& e = state.relocTable[k];
        const uint8_t op = data[e.offset - 1];
        if (e.offset <= previous || static_cast<size_t>(e.offset) + 4 > size ||
            e.address >= state.programLength || (op != 0x81 && op != 0x82 && op != 0xE0))
            abort();
        int32_t stored;
        std::memcpy(&stored, data + e.offset, 4);
        if (stored != e.address)
            abort();
        previous = e.offset;
    }
    return 0;
}
