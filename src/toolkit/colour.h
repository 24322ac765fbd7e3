// The colour value of the eye colour and of the colour chooser.
#pragma once

#include <cstdint>

namespace utaba {

// Red in bits 0 to 7, green in 8 to 15, blue in 16 to 23, the top byte 0.
using ColourRef = uint32_t;
constexpr ColourRef MakeColour(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<ColourRef>(r) | (static_cast<ColourRef>(g) << 8) |
           (static_cast<ColourRef>(b) << 16);
}
constexpr uint8_t RedOf(ColourRef c) {
    return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t GreenOf(ColourRef c) {
    return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t BlueOf(ColourRef c) {
    return static_cast<uint8_t>((c >> 16) & 0xFF);
}

}  // namespace utaba
