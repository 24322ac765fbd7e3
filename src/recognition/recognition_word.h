#pragma once

#include <cstdint>
#include <string>

namespace utaba {

// One entry of the recognition word list.
struct RecognitionWord {
    std::string text;    // the word, converted to UTF-8; may be empty
    int16_t number = 0;  // the recognition number: the low 16 bits of its column, signed
};

// Room of the word list.
constexpr int32_t kWordCapacity = 324;

}  // namespace utaba
