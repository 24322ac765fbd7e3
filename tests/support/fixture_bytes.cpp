/*
 * Computes expected images independently of the splicing code, from small pieces: With overlays
 * bytes, Header and Moved prepare the new program, and Appended joins them. Images are passed by
 * value or copied, so the caller's bytes stay unchanged.
 */
#include "support/fixture_bytes.h"

#include <algorithm>

#include "support/program_builders.h"

namespace utaba::testing {

Bytes With(Bytes image, size_t at, const Bytes& part) {
    if (image.size() < at + part.size())
        image.resize(at + part.size(), 0);
    std::copy(part.begin(), part.end(), image.begin() + static_cast<ptrdiff_t>(at));
    return image;
}

Bytes Header(int32_t at, int32_t room) {
    Bytes header{0x81};
    PutLe32(header, 1, at + 9);
    PutLe32(header, 5, room);
    return header;
}

// An address of 5 with base 0x2009 becomes 0x200E. The sum is unsigned, so an overflowing address
// wraps instead of being undefined.
Bytes Moved(Bytes program, int32_t base, std::initializer_list<size_t> addressesAt) {
    for (size_t at : addressesAt)
        PutLe32(program, at,
                static_cast<int32_t>(static_cast<uint32_t>(GetLe32(program, at)) +
                                     static_cast<uint32_t>(base)));
    return program;
}

// The room counts the 256 zeros too: a 6-byte program gets room 262, and the image grows by 9 + 6
// + 256 = 271 bytes.
Bytes Appended(const Bytes& image, const Bytes& program, size_t operandAt,
               std::initializer_list<size_t> addressesAt) {
    const auto end = static_cast<int32_t>(image.size());
    Bytes out = With(image, operandAt, Le32Bytes(end));
    out = With(out, static_cast<size_t>(end),
               Header(end, static_cast<int32_t>(program.size()) + 256));
    out = With(out, static_cast<size_t>(end) + 9, Moved(program, end + 9, addressesAt));
    out.resize(out.size() + 256, 0);
    return out;
}

Bytes Record(const SongSettings& settings) {
    const auto bytes = EncodeSongSettings(settings);
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace utaba::testing
