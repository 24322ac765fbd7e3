#pragma once

#include <cstdint>

namespace utaba {

// One entry of the relocation table of a song program image.
struct RelocEntry {
    int32_t offset;   // position of the 4-byte address operand: the opcode's position + 1
    int32_t address;  // the operand's value as loaded, before any moving
};

// Room of the relocation table.
constexpr int32_t kRelocCapacity = 4096;

}  // namespace utaba
