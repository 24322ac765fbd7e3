/*
 * Decodes a text one sequence at a time: the lead byte sets the length, the following bytes add
 * six bits each, and the finished code point is checked for range.
 */
#include "support/utf8_check.h"

#include <cstdint>

namespace utaba::testing {

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t length;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        } else {
            return false;  // a continuation byte, C0, C1 or F5 to FF
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            // For E3 81 82 the value grows from 3 to C1 to 3042.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by length: the least value that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace utaba::testing
