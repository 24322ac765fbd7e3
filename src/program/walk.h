// The walk rules of the robot's byte code: how long the instruction at a position is and
// whether it carries an absolute address. Every walker over a program image (the relocation
// scan, the measuring walk of the dispatch locator) steps through these rules and nothing else,
// so they all agree on where instructions begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "toolkit/bytes.h"

namespace utaba {

// Opcodes that the walkers care about.
enum Opcode : uint8_t {
    kOpJump = 0x81,    // 81 a32: continue at the address
    kOpStart = 0x82,   // 82 a32: start another program at the address
    kOpEnd = 0x83,     // one byte; can end a measured program
    kOpShort = 0x88,   // 88 x: two bytes
    kOpData5 = 0x8C,   // 8C d32: four data bytes
    kOpBlock = 0x90,   // 90 d32 N, then N bytes
    kOpBranch = 0xE0,  // E0 a32: continue at the address
};

// Bytes of every instruction with an address or data operand.
constexpr uint32_t kOperandInstructionLength = 5;
// Bytes of a 0x90 instruction in front of its N trailing bytes (the count byte included).
constexpr uint32_t kBlockHeadLength = 6;

// One decoded instruction.
struct Instruction {
    uint8_t opcode = 0;
    // Bytes that the instruction takes. When it is cut off by the end of the image this is the
    // rest of the image, so that a walker that adds it reaches the end exactly.
    uint32_t length = 1;
    // Bytes 1 to 4 are an address operand (0x81, 0x82, 0xE0).
    bool hasAddress = false;
    // The whole instruction lies inside the image. A walker records nothing for an instruction
    // that is not complete and ends its walk there; its operand is never read.
    bool complete = true;
};

namespace detail {
// Per opcode: its length by the opcode alone (0 for 0x90, whose length needs its count byte),
// and bit 7 set when bytes 1 to 4 are an address.
struct OpcodeTable {
    uint8_t entry[256];
    constexpr OpcodeTable() : entry() {
        for (int op = 0; op < 256; ++op)
            entry[op] = 1;
        for (int op = 0xC4; op <= 0xCF; ++op)
            entry[op] = kOperandInstructionLength;  // four data bytes
        entry[kOpData5] = kOperandInstructionLength;
        entry[kOpShort] = 2;
        entry[kOpBlock] = 0;
        for (uint8_t op : {kOpJump, kOpStart, kOpBranch})
            entry[op] = kOperandInstructionLength | kAddressBit;
    }
    static constexpr uint8_t kAddressBit = 0x80;
};
inline constexpr OpcodeTable kOpcodes{};
}  // namespace detail

// Decodes the instruction at `pos` of `image` (`size` bytes, `pos` below `size`). Reads the
// opcode and, for 0x90, the count byte when it lies inside the image; never a byte past the end.
inline Instruction DecodeInstruction(const uint8_t* image, size_t size, size_t pos) {
    Instruction ins;
    ins.opcode = image[pos];
    const uint8_t entry = detail::kOpcodes.entry[ins.opcode];
    ins.hasAddress = (entry & detail::OpcodeTable::kAddressBit) != 0;
    const size_t rest = size - pos;
    size_t length = entry & ~detail::OpcodeTable::kAddressBit;
    if (length == 0) {
        // The count byte of 0x90 is its sixth byte; without it the length is unknown.
        length = rest >= kBlockHeadLength ? kBlockHeadLength + image[pos + kBlockHeadLength - 1]
                                          : rest + 1;
    }
    ins.complete = length <= rest;
    ins.length = static_cast<uint32_t>(ins.complete ? length : rest);
    return ins;
}

// Address arithmetic of the robot: 32 bits, wrapping, never signed overflow.
inline int32_t AddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SubWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace utaba
