#include "program/relocation.h"

#include "program/walk.h"

namespace utaba {
namespace {

// The operand of `ins` at `pos` points into the program and must move with it.
bool PointsIntoProgram(const CSongData& state, const Instruction& ins, size_t pos) {
    if (!ins.hasAddress || !ins.complete)
        return false;
    return ReadLe32(state.programImage.get() + pos + 1) < state.programLength;
}

// Appends one entry; false when the table is full.
bool Record(CSongData& state, int32_t offset, int32_t address) {
    if (state.relocCount >= kRelocCapacity)
        return false;
    state.relocTable[state.relocCount++] = RelocEntry{offset, address};
    return true;
}

}  // namespace

bool ScanRelocations(CSongData& state, CDialog& dialog) {
    if (!state.relocTable)
        state.relocTable = std::make_unique<RelocEntry[]>(kRelocCapacity);
    state.relocCount = 0;
    const uint8_t* image = state.programImage.get();
    const size_t size = state.programLength > 0 ? static_cast<size_t>(state.programLength) : 0;
    for (size_t pos = 0; pos < size;) {
        Instruction ins = DecodeInstruction(image, size, pos);
        if (!ins.complete)
            break;
        if (PointsIntoProgram(state, ins, pos) &&
            !Record(state, static_cast<int32_t>(pos + 1), ReadLe32(image + pos + 1))) {
            dialog.ShowMessage(res::kMsgRelocOverflow);
            return false;
        }
        pos += ins.length;
    }
    return true;
}

}  // namespace utaba
