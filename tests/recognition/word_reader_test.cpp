// The word file's reader against a plain reference that hands out the pieces one byte at a
// time, as a text-mode reader does: random files of long and short lines, CR, LF and CR LF
// line ends next to the 255-character cut, read through sources that give a few bytes or many
// at a time, must give the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recognition/word_list.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// The pieces of `file`, one byte at a time: CR LF counts as one "\n", and a piece ends after
// its line end or after 255 characters.
std::vector<std::string> ReferencePieces(const std::string& file) {
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < file.size()) {
        std::string piece;
        while (piece.size() < kWordLinePiece && i < file.size()) {
            char c = file[i++];
            if (c == '\r' && i < file.size() && file[i] == '\n')
                c = file[i++];
            piece += c;
            if (c == '\n')
                break;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<RecognitionWord> ReferenceWords(const std::string& file, int32_t capacity) {
    std::vector<RecognitionWord> words;
    const std::vector<std::string> pieces = ReferencePieces(file);
    for (size_t k = 1; k < pieces.size() && static_cast<int32_t>(words.size()) < capacity; ++k) {
        ParsedWord word;
        const WordLineResult result = ParseWordLine(pieces[k], word);
        if (result == WordLineResult::Stop)
            break;
        if (result == WordLineResult::Taken)
            words.push_back({Cp932ToUtf8(word.text), word.number});
    }
    return words;
}

class Random {
  public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint32_t Below(uint32_t n) {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<uint32_t>(s_ % n);
    }

  private:
    uint64_t s_;
};

std::string RandomLine(Random& random) {
    static const char* const kFlags[] = {"32", "33", "1",  "",   "-1",  "abc", " 96",
                                         "17", "64", "07", "5x", "123", "0"};
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", ""};
    std::string line = kFlags[random.Below(std::size(kFlags))];
    const uint32_t columns = random.Below(10);
    for (uint32_t c = 0; c < columns; ++c) {
        line += ',';
        switch (random.Below(6)) {
            case 0:
                break;  // an empty column
            case 1:
                line += std::to_string(static_cast<int32_t>(random.Below(200000)) - 1000);
                break;
            case 2:
                line += "\x82\xA0\x95\x5C";  // two double-byte characters, one with 5C
                break;
            default:
                line += "w" + std::to_string(random.Below(1000));
        }
    }
    // Lines near the 255-character cut, with their line end on either side of it.
    if (random.Below(3) == 0)
        line.resize(250 + random.Below(12), 'x');
    else if (random.Below(10) == 0)
        line.resize(300 + random.Below(400), 'y');
    return line + kEnds[random.Below(5)];
}

TEST(WordReader, SameWordsAsAReaderThatTakesOneByteAtATime) {
    Random random(0xC5F00D);
    for (int n = 0; n < 3000; ++n) {
        std::string file = RandomLine(random);  // the header
        const uint32_t lines = random.Below(40);
        for (uint32_t k = 0; k < lines; ++k)
            file += RandomLine(random);
        const int32_t capacity =
            random.Below(4) == 0 ? static_cast<int32_t>(random.Below(5)) + 1 : 324;
        // A source that gives the bytes a few at a time, or as many as asked.
        const size_t most = random.Below(2) == 0 ? 1 + random.Below(300) : SIZE_MAX;
        size_t at = 0;
        const WordSource source = [&](char* buffer, size_t size) {
            const size_t count = std::min({size, most, file.size() - at});
            std::copy_n(file.data() + at, count, buffer);
            at += count;
            return count;
        };
        std::vector<RecognitionWord> words(static_cast<size_t>(capacity));
        const int32_t count = ReadWordList(source, words.data(), capacity);
        words.resize(static_cast<size_t>(count));
        const std::vector<RecognitionWord> expected = ReferenceWords(file, capacity);
        ASSERT_EQ(words.size(), expected.size()) << "file " << n;
        for (size_t k = 0; k < words.size(); ++k) {
            ASSERT_EQ(words[k].text, expected[k].text) << "file " << n << ", word " << k;
            ASSERT_EQ(words[k].number, expected[k].number) << "file " << n << ", word " << k;
        }
    }
}

}  // namespace
}  // namespace utaba
