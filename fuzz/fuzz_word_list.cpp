// The word list reader over arbitrary bytes: the file is read from memory as the program reads
// it from disk, and one line on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "recognition/word_list.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ParsedWord word;
    ParseWordLine(bytes.substr(0, kWordLinePiece), word);

    // Handed out in pieces of uneven size, as a file read may deliver them.
    size_t pos = 0;
    const size_t step = size > 0 ? 1 + data[0] % 97 : 1;
    WordSource read = [&](char* buffer, size_t want) {
        size_t n = std::min({want, step, size - pos});
        std::memcpy(buffer, data + pos, n);
        pos += n;
        return n;
    };
    auto words = std::make_unique<RecognitionWord[]>(kWordCapacity);
    const int32_t count = ReadWordList(read, words.get(), kWordCapacity);
    if (count < 0 || count > kWordCapacity)
        __builtin_trap();
    return 0;
}
