// Little-endian numbers in byte buffers: the robot's files (the song settings record, the
// program images) and the WAV header keep 16- and 32-bit values with the low byte first.
#pragma once

#include <cstdint>

namespace utaba {

// The 16-bit value of the two bytes at `p`, low byte first.
inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The 32-bit value of the four bytes at `p`, low byte first.
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Stores `value` at `p` as two bytes, low byte first.
inline void WriteLe16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Stores `value` at `p` as four bytes, low byte first.
inline void WriteLe32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace utaba
