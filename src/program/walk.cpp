#include "program/walk.h"

namespace utaba {
namespace {

// The length that the opcode alone gives; 0 for 0x90, whose length needs its count byte.
uint32_t FixedLength(uint8_t opcode) {
    switch (opcode) {
        case kOpJump:
        case kOpStart:
        case kOpBranch:
        case kOpData5:
            return kOperandInstructionLength;
        case kOpShort:
            return 2;
        case kOpBlock:
            return 0;
        default:
            // C4 to CF carry four data bytes; every other opcode stands alone.
            return opcode >= 0xC4 && opcode <= 0xCF ? kOperandInstructionLength : 1;
    }
}

}  // namespace

Instruction DecodeInstruction(const uint8_t* image, size_t size, size_t pos) {
    Instruction ins;
    ins.opcode = image[pos];
    ins.hasAddress = ins.opcode == kOpJump || ins.opcode == kOpStart || ins.opcode == kOpBranch;
    const size_t rest = size - pos;
    size_t length = FixedLength(ins.opcode);
    if (length == 0) {
        // The count byte of 0x90 is its sixth byte; without it the length is unknown.
        length = rest >= kBlockHeadLength ? kBlockHeadLength + image[pos + kBlockHeadLength - 1]
                                          : rest + 1;
    }
    ins.complete = length <= rest;
    ins.length = static_cast<uint32_t>(ins.complete ? length : rest);
    return ins;
}

}  // namespace utaba
