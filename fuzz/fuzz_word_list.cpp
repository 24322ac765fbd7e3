// The word list reader over arbitrary bytes: the file is read from memory as the program reads
// it from disk, in pieces of uneven size. The list must hold at most 324 words, each valid
// UTF-8, and agree word for word with a second, simpler reading written here from the rules
// alone: the whole file's CR LF turned into LF first, then cut into lines of at most 255 bytes,
// each line's columns found by counting its commas.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/word_list.h"
#include "support/utf8_check.h"
#include "toolkit/text.h"

using namespace utaba;

namespace {

struct NaiveWord {
    std::string text;  // as the file holds it
    int16_t number;
};

// A standard decimal conversion: blanks, a sign, digits; 0 without digits; saturating.
int64_t NaiveDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = std::min<int64_t>(v * 10 + (s[i++] - '0'), int64_t{1} << 40);
    }
    v = negative ? -v : v;
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// The positions of every comma of a line.
std::vector<size_t> Commas(std::string_view line) {
    std::vector<size_t> at;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ',')
            at.push_back(i);
    }
    return at;
}

std::vector<NaiveWord> NaiveRead(std::string_view file, size_t capacity) {
    std::string text;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
            continue;  // the LF that follows stands for both
        text += file[i];
    }
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = std::min(text.size(), pos + 255);
        const size_t lf = text.find('\n', pos);
        if (lf != std::string::npos && lf < end)
            end = lf + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    std::vector<NaiveWord> words;
    for (size_t k = 1; k < lines.size() && words.size() < capacity; ++k) {
        const std::string& line = lines[k];
        const std::vector<size_t> c = Commas(line);
        if (c.empty())
            break;
        if (c[0] != 0 && (NaiveDecimal(line) & 32) == 0)
            continue;
        if (c.size() < 6)
            break;
        if (c[5] + 1 < line.size() && line[c[5] + 1] == ',')
            continue;
        const auto bits =
            static_cast<uint32_t>(NaiveDecimal(std::string_view(line).substr(c[3] + 1)));
        words.push_back({line.substr(c[0] + 1, c[1] - c[0] - 1),
                         static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF))});
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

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
    const std::vector<NaiveWord> expected = NaiveRead(bytes, kWordCapacity);
    if (count < 0 || count > kWordCapacity || static_cast<size_t>(count) != expected.size())
        __builtin_trap();
    for (int32_t i = 0; i < count; ++i) {
        if (!testing::IsValidUtf8(words[i].text) || words[i].number != expected[i].number ||
            words[i].text != Cp932ToUtf8(expected[i].text))
            __builtin_trap();
    }
    return 0;
}
