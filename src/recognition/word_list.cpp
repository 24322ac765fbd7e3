#include "recognition/word_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define UTABA_WORDS_SSE2 1
#else
#define UTABA_WORDS_SSE2 0
#endif

#include "toolkit/file.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Bit k set where byte k of the 64 bytes at `p` is a line feed.
inline uint64_t LineFeeds(const char* p) {
#if UTABA_WORDS_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const auto bits = [&](int k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return static_cast<uint64_t>(
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
    };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
#else
    uint64_t bits = 0;
    for (int k = 0; k < 64; ++k)
        bits |= static_cast<uint64_t>(p[k] == '\n') << k;
    return bits;
#endif
}

// Hands out the file's lines as a text-mode reader with a 256-byte buffer does: CR LF counts as
// one line end "\n", and a piece ends after its line end or after 255 characters (a CR LF line
// end counting as one). Most lines are short, and a call of memchr per line costs more than the
// line's parse: the line feeds of the 64 bytes from a line's start are found in one step, and
// memchr looks further only for a longer line.
class PieceReader {
  public:
    explicit PieceReader(const WordSource& read)
        : read_(read), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

    // The next piece, valid until the next call; false at the end of the file.
    bool Next(std::string_view& piece) {
        // The common case: a whole piece's worth at hand (so the 64 bytes looked at are bytes
        // read), and the line end within 64 bytes.
        if (size_ - pos_ >= kMostBytes) {
            char* const p = buffer_.get() + pos_;
            if (const uint64_t bits = LineFeeds(p)) {
                const auto at = static_cast<size_t>(std::countr_zero(bits));
                pos_ += at + 1;
                piece = Line(p, at);
                return true;
            }
        }
        return NextAnyCase(piece);
    }

  private:
    static constexpr size_t kBufferSize = 64 * 1024;
    // A piece takes at most 256 bytes: 254 characters and a CR LF line end.
    static constexpr size_t kMostBytes = kWordLinePiece + 1;

    // The piece of the line at `p` whose line feed is byte `lf` (below 255), a CR LF made one
    // "\n" where the CR stood.
    static std::string_view Line(char* p, size_t lf) {
        if (lf > 0 && p[lf - 1] == '\r') {
            p[lf - 1] = '\n';
            return {p, lf};
        }
        return {p, lf + 1};
    }

    bool NextAnyCase(std::string_view& piece) {
        if (size_ - pos_ < kMostBytes)
            Refill();
        char* const p = buffer_.get() + pos_;
        const size_t have = size_ - pos_;
        if (have == 0)
            return false;
        if (const void* found = std::memchr(p, '\n', std::min(have, kMostBytes))) {
            const auto at = static_cast<size_t>(static_cast<const char*>(found) - p);
            // Characters up to the line end, which counts as one.
            const size_t characters = at > 0 && p[at - 1] == '\r' ? at : at + 1;
            if (characters <= kWordLinePiece) {
                pos_ += at + 1;
                piece = Line(p, at);
                return true;
            }
        }
        // No line end within 255 characters: the first 255 bytes, none of them a CR LF pair.
        const size_t length = std::min(have, kWordLinePiece);
        pos_ += length;
        piece = std::string_view(p, length);
        return true;
    }

    // Moves the bytes not yet handed out to the front and reads until a piece's worth is at
    // hand or the file has ended.
    void Refill() {
        const size_t rest = size_ - pos_;
        std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
        pos_ = 0;
        size_ = rest;
        while (!eof_ && size_ < kMostBytes) {
            const size_t n = read_(buffer_.get() + size_, kBufferSize - size_);
            eof_ = n == 0;
            size_ += n;
        }
    }

    const WordSource& read_;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
};

// Position of the next comma at or after `from`, or npos. Most columns are a few bytes long: a
// plain loop finds their comma before a call of memchr would have started.
size_t NextComma(std::string_view line, size_t from) {
    if (from > line.size())
        return std::string_view::npos;
    const size_t near = std::min(line.size(), from + 16);
    for (size_t at = from; at < near; ++at) {
        if (line[at] == ',')
            return at;
    }
    return line.find(',', near);
}

// A line that ParseWordLine would leave out, seen from its first bytes: column 1 is one or two
// digits with bit 5 of their value clear. Most lines of a word file are left out like that;
// this costs a few compares where the full parse costs more than reading the line. Every other
// line is parsed in full.
bool PlainlyLeftOut(std::string_view line) {
    const auto digit = [&](size_t at) {
        return at < line.size() && line[at] >= '0' && line[at] <= '9';
    };
    if (!digit(0))
        return false;
    int value = line[0] - '0';
    size_t comma = 1;
    if (digit(1)) {
        value = value * 10 + (line[1] - '0');
        comma = 2;
    }
    return comma < line.size() && line[comma] == ',' && (value & 32) == 0;
}

}  // namespace

std::string WordFilePathIn(const std::string& folder) {
    return JoinPath(folder, kWordFileName);
}

WordLineResult ParseWordLine(std::string_view line, ParsedWord& word) {
    size_t c1 = NextComma(line, 0);
    if (c1 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c1 != 0 && (DecimalToInt(line) & 32) == 0)
        return WordLineResult::LeftOut;
    size_t c2 = NextComma(line, c1 + 1);
    if (c2 == std::string_view::npos)
        return WordLineResult::Stop;
    word.text = std::string(line.substr(c1 + 1, c2 - c1 - 1));
    size_t c3 = NextComma(line, c2 + 1);
    size_t c4 = c3 == std::string_view::npos ? c3 : NextComma(line, c3 + 1);
    if (c4 == std::string_view::npos)
        return WordLineResult::Stop;
    const auto bits = static_cast<uint32_t>(DecimalToInt(line.substr(c4 + 1)));
    word.number = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
    size_t c5 = NextComma(line, c4 + 1);
    size_t c6 = c5 == std::string_view::npos ? c5 : NextComma(line, c5 + 1);
    if (c6 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c6 + 1 < line.size() && line[c6 + 1] == ',')
        return WordLineResult::LeftOut;
    return WordLineResult::Taken;
}

int32_t ReadWordList(const WordSource& read, RecognitionWord* words, int32_t capacity) {
    PieceReader reader(read);
    std::string_view piece;
    reader.Next(piece);  // the header
    ParsedWord word;
    int32_t count = 0;
    while (count < capacity && reader.Next(piece)) {
        if (PlainlyLeftOut(piece))
            continue;
        WordLineResult result = ParseWordLine(piece, word);
        if (result == WordLineResult::Stop)
            break;
        if (result == WordLineResult::LeftOut)
            continue;
        words[count] = {Cp932ToUtf8(word.text), word.number};
        ++count;
    }
    return count;
}

FileResult LoadRecognitionWords(WordList& list) {
    if (list.Held())
        return {};
    CFile file;
    if (FileResult opened = file.Open(list.wordFile, CFile::Mode::Read); !opened)
        return opened;
    auto words = std::make_unique<RecognitionWord[]>(kWordCapacity);
    const int32_t count =
        ReadWordList([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
                     words.get(), kWordCapacity);
    file.Close();
    list.words = std::move(words);
    list.wordCount = count;
    return {};
}

int32_t LastWordNumbered(const WordList& list, int32_t number) {
    int32_t found = -1;
    for (int32_t i = 0; list.Held() && i < list.wordCount; ++i) {
        if (list.words[i].number == number)
            found = i;
    }
    return found;
}

std::optional<int32_t> NumberOfWord(const WordList& list, std::string_view text) {
    std::optional<int32_t> number;
    for (int32_t i = 0; list.Held() && i < list.wordCount; ++i) {
        if (list.words[i].text == text)
            number = list.words[i].number;
    }
    return number;
}

}  // namespace utaba
