// Expected bytes of the card's files, put together the way the tests state them: a main image
// with a part put over it, a program header, a song program moved to where it stands, the image
// after an appended splice, a song settings record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "songdata/song_settings.h"

namespace utaba::testing {

using Bytes = std::vector<uint8_t>;

// `image` with `part` over the bytes from `at` on (grown as needed).
Bytes With(Bytes image, size_t at, const Bytes& part);

// The nine bytes of a program header at `at`: 81, at + 9, `room`.
Bytes Header(int32_t at, int32_t room);

// `program` as it stands when its first byte is at `base`: the 32-bit addresses at
// `addressesAt` (offsets in the program) moved by `base`.
Bytes Moved(Bytes program, int32_t base, std::initializer_list<size_t> addressesAt = {1});

// What `image` holds after `program` (whose addresses are at `addressesAt`) was appended to
// it for the number whose dispatch operand is at `operandAt`: the operand names the old end,
// where a header, the moved program and 256 zero bytes stand.
Bytes Appended(const Bytes& image, const Bytes& program, size_t operandAt,
               std::initializer_list<size_t> addressesAt = {1});

// The 16 bytes of a song settings record.
Bytes Record(const SongSettings& settings);

}  // namespace utaba::testing
