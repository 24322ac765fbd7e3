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

// The words of `file` in a list of room `capacity`, from a source that gives at most `most`
// bytes a read.
std::vector<RecognitionWord> WordsOf(const std::string& file, int32_t capacity = 324,
                                     size_t most = SIZE_MAX) {
    size_t at = 0;
    const WordSource source = [&](char* buffer, size_t size) {
        const size_t count = std::min({size, most, file.size() - at});
        std::copy_n(file.data() + at, count, buffer);
        at += count;
        return count;
    };
    std::vector<RecognitionWord> words(static_cast<size_t>(capacity));
    words.resize(static_cast<size_t>(ReadWordList(source, words.data(), capacity)));
    return words;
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
        const std::vector<RecognitionWord> words = WordsOf(file, capacity, most);
        const std::vector<RecognitionWord> expected = ReferenceWords(file, capacity);
        ASSERT_EQ(words.size(), expected.size()) << "file " << n;
        for (size_t k = 0; k < words.size(); ++k) {
            ASSERT_EQ(words[k].text, expected[k].text) << "file " << n << ", word " << k;
            ASSERT_EQ(words[k].number, expected[k].number) << "file " << n << ", word " << k;
        }
    }
}

// Files of many 64 KiB reads: mostly short lines that are left out, as in a real word file,
// among lines that end the 255-character pieces, CR without LF, NUL bytes, a lead byte just
// before a line end or a comma, and very long lines, so that every kind of line meets the end
// of what one read gave. The last line has no line end or ends in a lone CR.
TEST(WordReader, LongFilesReadInManyPiecesGiveTheSameWords) {
    static const char* const kLines[] = {
        "1,\x82\xB1\x82\xC6,a,b,23,c,d,e\r\n",
        "17,x,x,x,105,0,0,1\r\n",
        "8,\x82\xA8,o,o,300,1,1,1,x\n",
        "0,,,,,,\r\n",
        "32,w\x82,a,b,7,c,d,e\r\n",     // a lead byte before the comma
        "33,\x89\xCC,a,b,-9,c,,e\r\n",  // left out by column 7
        "96,\x82\xA0\x82\r\n",          // a lead byte before the line end
        "32,n\0ul,a,b,4\0,c,d,e\n",     // NUL bytes
        "32,cr\ronly,a,b,5,c,d,e\r",    // CR without LF
        "32,\xB1\xDD,a,b,70000,c,d,\r\r\n",
        "3\0,x,x,x,1,0,0,0\n",
    };
    Random random(0x64F11E);
    for (int n = 0; n < 12; ++n) {
        std::string file = "flags,word\r\n";
        const size_t size = 60000 + random.Below(300000);
        while (file.size() < size) {
            const uint32_t pick = random.Below(400);
            if (pick < std::size(kLines))
                file += kLines[pick];
            else if (pick < 13)
                file += RandomLine(random);
            else if (pick == 13)
                file += std::string(100 + random.Below(70000), 'z') + "\r\n";
            else
                file += kLines[random.Below(4)];
        }
        file += n % 2 ? "32,last,a,b,6,c,d,e" : "32,last,a,b,6,c,d,e\r";
        const int32_t capacity = n % 3 == 0 ? 5 : 324;
        const size_t most = n % 4 == 1 ? 1 + random.Below(5000) : SIZE_MAX;
        const std::vector<RecognitionWord> words = WordsOf(file, capacity, most);
        const std::vector<RecognitionWord> expected = ReferenceWords(file, capacity);
        ASSERT_EQ(words.size(), expected.size()) << "file " << n;
        for (size_t k = 0; k < words.size(); ++k) {
            ASSERT_EQ(words[k].text, expected[k].text) << "file " << n << ", word " << k;
            ASSERT_EQ(words[k].number, expected[k].number) << "file " << n << ", word " << k;
        }
    }
}

// Short lines, whose numbers are added up several digits at a time: every flags and number
// column here, at the start of a line, at the end of one and at the 64-byte mark, must give
// what the plain parse gives (long numbers saturate, bytes of 0xFA or more end a number).
TEST(WordReader, ShortLinesNumbersAsThePlainParseHasThem) {
    const std::string kNumbers[] = {
        "0",           "7",          "32",         "96",         "1234567",     "12345678",
        "123456789",   "2147483647", "2147483648", "4294967328", "99999999999", "0000032",
        "00000000032", "65568",      "+5",         " 7",         "-3",          "3x",
        "7\xFA",       "\xFF\x39",   "",           "32\xFA\x31", "1\x2F",       "9:",
    };
    std::string file = "flags,word\r\n";
    for (const std::string& n : kNumbers) {
        file += n + ",w,a,b,5,c,d,e\r\n";
        file += "32,w,a,b," + n + ",c,d,e\n";
        file += "33,w,a,b," + n + ",c,d\n";
        // Lines of 63 and of 64 bytes, the number near their end.
        const std::string pad(std::max<size_t>(1, 49 - std::min<size_t>(49, n.size())), 'p');
        file += "32,w" + pad + ",a,b," + n + ",c,d\n";
        file += "32,w" + pad + "q,a,b," + n + ",c,d\n";
    }
    const std::vector<RecognitionWord> words = WordsOf(file);
    const std::vector<RecognitionWord> expected = ReferenceWords(file, 324);
    ASSERT_EQ(words.size(), expected.size());
    for (size_t k = 0; k < words.size(); ++k) {
        EXPECT_EQ(words[k].text, expected[k].text) << "word " << k;
        EXPECT_EQ(words[k].number, expected[k].number) << "word " << k;
    }
}

// Words of every shape, short and long, as the converter has them: those of letters and pairs
// up to the longest converted in the string's own room, one byte more, and those whose single
// bytes, broken pairs or cut-off lead byte send them the other way, also after letters that
// were converted already.
TEST(WordReader, WordsOfEveryShapeAsTheConverterHasThem) {
    const std::string kWords[] = {
        "",
        "a",
        "\x89\xCC\x82\xA4",  // two pairs
        "\x89\xCC\x82\xA4\x82\xBD"
        "123",  // 9 bytes: 12 in UTF-8
        "\x82\xA0\x82\xA2\x82\xA4\x82\xA6"
        "x",                                                 // 9 bytes: 13 in UTF-8
        "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8",          // 10 bytes: 15 in UTF-8
        "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xAA",  // 12 bytes: 18 in UTF-8
        "123456789",
        "\xB1\xB2\xB3",                          // single bytes: 9 in UTF-8
        "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1",  // 27 in UTF-8
        "ab\xB1",
        "\x82\xA0\xB1",
        "\x81\x20z",         // a pair that is no character
        "ab\x82",            // a lead byte at its end
        "\x80\xA0\xFD",      // the extra single bytes
        "\x82\xA0\x95\x5C",  // a trail byte of 0x5C
    };
    std::string file = "flags,word\r\n";
    for (const std::string& w : kWords)
        file += "32," + w + ",a,b,7,c,d\r\n";
    const std::vector<RecognitionWord> words = WordsOf(file);
    ASSERT_EQ(words.size(), std::size(kWords));
    for (size_t k = 0; k < words.size(); ++k)
        EXPECT_EQ(words[k].text, Cp932ToUtf8(kWords[k])) << "word " << k;
}

}  // namespace
}  // namespace utaba
