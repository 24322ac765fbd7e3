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
// GCC and Clang on x86-64 build a second gear for processors with AVX2, chosen at run time.
#if UTABA_WORDS_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define UTABA_WORDS_AVX2 1
#else
#define UTABA_WORDS_AVX2 0
#endif

#include "toolkit/cp932_table.h"
#include "toolkit/cpu_features.h"
#include "toolkit/file.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// The line feeds of `blocks` blocks of 64 bytes from `p`: bit k of marks[i] is set where byte
// 64 * i + k is one.
#if !UTABA_WORDS_SSE2
void MarkLineFeedsPlain(const char* p, size_t blocks, uint64_t* marks) {
    for (size_t i = 0; i < blocks; ++i) {
        uint64_t bits = 0;
        for (int k = 0; k < 64; ++k)
            bits |= static_cast<uint64_t>(p[64 * i + k] == '\n') << k;
        marks[i] = bits;
    }
}
#endif

#if UTABA_WORDS_SSE2
void MarkLineFeedsSse2(const char* p, size_t blocks, uint64_t* marks) {
    const __m128i lf = _mm_set1_epi8('\n');
    for (size_t i = 0; i < blocks; ++i) {
        const char* const block = p + 64 * i;
        const auto bits = [&](int k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
            return static_cast<uint64_t>(
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
        };
        marks[i] = bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
    }
}
#endif

#if UTABA_WORDS_AVX2
__attribute__((target("avx2"))) void MarkLineFeedsAvx2(const char* p, size_t blocks,
                                                       uint64_t* marks) {
    const __m256i lf = _mm256_set1_epi8('\n');
    for (size_t i = 0; i < blocks; ++i) {
        const auto* const block = reinterpret_cast<const __m256i*>(p + 64 * i);
        const auto low = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(block), lf)));
        const auto high = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), lf)));
        marks[i] = low | static_cast<uint64_t>(high) << 32;
    }
}

bool HasAvx2() {
    return cpu::HasAvx2();
}
#endif

void MarkLineFeeds(const char* p, size_t blocks, uint64_t* marks) {
#if UTABA_WORDS_AVX2
    if (HasAvx2())
        return MarkLineFeedsAvx2(p, blocks, marks);
#endif
#if UTABA_WORDS_SSE2
    MarkLineFeedsSse2(p, blocks, marks);
#else
    MarkLineFeedsPlain(p, blocks, marks);
#endif
}

// Hands out the file's lines as a text-mode reader with a 256-byte buffer does: CR LF counts as
// one line end "\n", and a piece ends after its line end or after 255 characters (a CR LF line
// end counting as one). Most lines are short, and finding each line's end from its start makes
// every line wait on the one before: the line feeds of all the bytes read are marked in one
// pass after each read (a bit for each byte), and a short line's end is the next marked bit.
// Longer lines, and the last bytes of what was read, take the careful way.
class PieceReader {
  public:
    explicit PieceReader(const WordSource& read)
        : read_(read),
          buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize + kSlack)),
          marks_(std::make_unique_for_overwrite<uint64_t[]>(kBufferSize / 64)) {}

    // Bytes past the end of the bytes read that may be read: they hold zeros, neither a line
    // feed nor a comma nor a digit.
    static constexpr size_t kSlack = 80;

    // The next piece, valid until the next call; false at the end of the file.
    bool Next(std::string_view& piece) {
        const bool more = NextAnyCase(piece);
        Resume();
        return more;
    }

    // Hands the pieces one after the other to `take` (a piece is valid during the call) until
    // it returns false or the file ends. The common case stays in this loop, with the reader's
    // state at hand: a whole piece's worth read, and the line end the next marked bit within
    // 254 bytes (only the blocks that a piece could reach are looked at). There a line for
    // which skip(its first byte) holds is passed over without a call of `take` (`skip` may
    // read the line's first three bytes, and must be false for a line that `take` would not
    // pass over), and a line given to `take` keeps a CR LF line end as two bytes where its
    // piece has "\n": nothing that ParseWordLine reads reaches past a line's last comma, nor
    // tells a CR from a line feed. (Writing the "\n" into the line would make the reads of
    // the line that follow wait until the write has gone through.)
    template <class Skip, class Take>
    void ForEach(Skip&& skip, Take&& take) {
        for (;;) {
            char* const bytes = buffer_.get();
            const size_t size = size_;  // changed by Next only
            size_t pos = pos_, block = block_;
            uint64_t feeds = feeds_;
            bool more = true;
            while (pos + kMostBytes <= size) {
                // When this block's marks are used up, the next block's take their place
                // without a branch: whether a line ends in the block where it starts is a
                // guess wrong at random. (The next block holds bytes read: no line feed lies
                // between pos and the end of this block when its marks are used up.)
                const uint64_t ahead = marks_[block + 1];
                const bool used = feeds == 0;
                feeds = used ? ahead : feeds;
                block += used;
                if (feeds == 0) {
                    while (feeds == 0 && (block + 1) * 64 < pos + kMostBytes)
                        feeds = marks_[++block];
                    if (feeds == 0)
                        break;
                }
                const size_t lf = block * 64 + static_cast<size_t>(std::countr_zero(feeds));
                if (lf - pos >= kWordLinePiece)
                    break;
                feeds &= feeds - 1;
                char* const line = bytes + pos;
                const size_t length = lf - pos;
                pos = lf + 1;
                if (skip(line))
                    continue;
                if (!take(std::string_view(line, length + 1))) {
                    more = false;
                    break;
                }
            }
            pos_ = pos;
            block_ = block;
            feeds_ = feeds;
            std::string_view piece;
            if (!more || !Next(piece) || !take(piece))
                return;
        }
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

    // Moves the bytes not yet handed out to the front, reads until a piece's worth is at hand
    // or the file has ended, and marks the line feeds of what is at hand.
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
        std::memset(buffer_.get() + size_, 0, kSlack);
        blocks_ = (size_ + 63) / 64;
        MarkLineFeeds(buffer_.get(), blocks_, marks_.get());
    }

    // The marks from the line feed at or after pos_ on, after a piece taken the careful way.
    void Resume() {
        block_ = pos_ / 64;
        feeds_ = block_ < blocks_ ? marks_[block_] & (~uint64_t{0} << (pos_ % 64)) : 0;
    }

    const WordSource& read_;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<uint64_t[]> marks_;
    size_t size_ = 0;
    size_t pos_ = 0;
    size_t blocks_ = 0;   // blocks of 64 bytes with marks: those that hold bytes read
    size_t block_ = 0;    // the block of the next mark
    uint64_t feeds_ = 0;  // the marks of block_ at or after pos_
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

// A line that ParseWordLine would leave out, seen from its first bytes b0, b1, b2 (0 past the
// line's end): column 1 is one or two digits with bit 5 of their value clear. Most lines of a
// word file are left out like that; this costs a few compares where the full parse costs more
// than reading the line. Every other line is parsed in full.
bool LeftOutByFlags(unsigned b0, unsigned b1, unsigned b2) {
    const unsigned d0 = b0 - '0', d1 = b1 - '0';
    // One digit and a comma (a value below 10 has bit 5 clear), or two digits and a comma, as
    // one sum of the tests' 0 and 1: two conditions would let the compiler branch on the
    // first, a guess wrong at random.
    const unsigned first = d0 < 10, comma1 = b1 == ',';
    const unsigned twoDigits = (d1 < 10) & (b2 == ',') & (~(d0 * 10 + d1) >> 5 & 1);
    return (first & (comma1 | twoDigits)) != 0;
}

// LeftOutByFlags for a line whose end is a line feed after `line` and that is followed by at
// least three bytes read: a line shorter than three bytes ends in a byte that is neither a
// digit nor a comma (a CR as much as a line feed), and the bytes after it make no difference.
bool PlainlyLeftOutAt(const char* line) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(line[k]); };
    return LeftOutByFlags(at(0), at(1), at(2));
}

}  // namespace

std::string WordFilePathIn(const std::string& folder) {
    return JoinPath(folder, kWordFileName);
}

namespace {

// The commas of a line, found one after the other from its start by NextComma.
struct LineCommas {
    std::string_view line;
    size_t Next(size_t from) const { return NextComma(line, from); }
};

// The commas of the `size` bytes at `p` (below 64) as bits, bit k set where byte k is one,
// when the 64 bytes from `p` may be read.
[[gnu::always_inline]] inline uint64_t CommasOf(const char* p, size_t size) {
#if UTABA_WORDS_SSE2
    const __m128i comma = _mm_set1_epi8(',');
    const auto bits = [&](int k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return static_cast<uint64_t>(
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))));
    };
    // Most lines are shorter than 32 bytes: their second half is not looked at.
    uint64_t all = bits(0) | bits(1) << 16;
    if (size > 32)
        all |= bits(2) << 32 | bits(3) << 48;
#else
    uint64_t all = 0;
    for (size_t k = 0; k < size; ++k)
        all |= static_cast<uint64_t>(p[k] == ',') << k;
#endif
    return all & ((uint64_t{1} << size) - 1);
}

// DecimalToInt(line.substr(from)), the common case first: one to nine digits, which need no
// blank, sign or overflow handled.
int32_t NumberAt(std::string_view line, size_t from) {
    uint32_t value = 0;
    size_t at = from;
    const size_t most = std::min(line.size(), from + 9);
    while (at < most && static_cast<unsigned>(line[at] - '0') < 10)
        value = value * 10 + static_cast<unsigned>(line[at++] - '0');
    if (at == from ||
        (at == from + 9 && at < line.size() && static_cast<unsigned>(line[at] - '0') < 10))
        return DecimalToInt(line.substr(from));
    return static_cast<int32_t>(value);
}

// NumberAt(line, from) for a line of which the 8 bytes from `from` may be read, even past its
// end, and that has a comma at or after `from` (which ends the digits within the line): the
// digits are found and added up in one word of 64 bits rather than one by one, each a branch
// on the length of the number. One to seven digits take that way; any other column (no digit
// first, or eight digits and perhaps more) goes to NumberAt.
[[gnu::always_inline]] inline int32_t ShortNumberAt(std::string_view line, size_t from) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, line.data() + from, 8);
        // Every byte that is no digit has a bit set: one whose high half is not 3, or that
        // passes 0x39 when 6 is added. A carry out of a byte comes from a byte of 0xFA or more,
        // no digit, and changes only the bytes after it, which are not looked at.
        constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
        const uint64_t other =
            ((v & kHigh) ^ kThrees) | (((v + 0x0606060606060606u) & kHigh) ^ kThrees);
        const size_t digits = static_cast<size_t>(std::countr_zero(other)) / 8;
        if (digits - 1 < 7) {
            // The digits moved to the top bytes, the first one lowest, zeros before them; then
            // pairs, fours and the eight added up.
            v = (v << (64 - 8 * digits)) & 0x0F0F0F0F0F0F0F0Fu;
            v = (v * 2561) >> 8;
            v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
            // Up to four digits lie in the top four bytes: their fours are the number.
            if (digits <= 4)
                return static_cast<int32_t>((v >> 32) & 0xFFFF);
            return static_cast<int32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
        }
    }
    return NumberAt(line, from);
}

// ParseLine for a line shorter than 64 bytes whose commas are `commas` (CommasOf) and of
// which the 72 bytes from its start may be read: each comma is the lowest bit left.
[[gnu::always_inline]] inline WordLineResult ParseShortLine(std::string_view line, uint64_t commas,
                                                            std::string_view& text,
                                                            int16_t& number) {
    const auto drop = [&commas] { commas &= commas - 1; };
    const auto at = [&commas] { return static_cast<size_t>(std::countr_zero(commas)); };
    if (commas == 0)
        return WordLineResult::Stop;
    const size_t c1 = at();
    // Flags of two digits, the common case, without a call.
    const unsigned d0 = static_cast<unsigned char>(line[0]) - '0';
    const unsigned d1 = static_cast<unsigned char>(line[1]) - '0';
    const int32_t flags =
        c1 == 2 && d0 < 10 && d1 < 10 ? static_cast<int32_t>(d0 * 10 + d1) : ShortNumberAt(line, 0);
    if (c1 != 0 && (flags & 32) == 0)
        return WordLineResult::LeftOut;
    drop();
    if (commas == 0)
        return WordLineResult::Stop;
    const size_t c2 = at();
    text = std::string_view(line.data() + c1 + 1, c2 - c1 - 1);  // both commas within the line
    drop();
    drop();
    if (commas == 0)
        return WordLineResult::Stop;
    const size_t c4 = at();
    drop();
    drop();
    if (commas == 0)
        return WordLineResult::Stop;
    const auto bits = static_cast<uint32_t>(ShortNumberAt(line, c4 + 1));
    number = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
    // Column 7 empty and followed by another column: the comma after the sixth, right after it.
    if ((commas >> 1 & commas & (uint64_t{1} << at())) != 0)
        return WordLineResult::LeftOut;
    return WordLineResult::Taken;
}

// Cp932ToUtf8(word, out) for a word of the common characters only (Cp932CommonRun), in the
// caller's loop rather than in a call; SIZE_MAX for a word with any other byte, which
// Cp932ToUtf8 converts whole. At most one and a half times the word's bytes are written, and
// one byte past them.
[[gnu::always_inline]] inline size_t CommonToUtf8(std::string_view word, char* out) {
    const auto* const in = reinterpret_cast<const unsigned char*>(word.data());
    const auto* const end = in + word.size();
    char* const start = out;
    if (Cp932CommonRun(in, end, out) != end)
        return SIZE_MAX;
    return static_cast<size_t>(out - start);
}

// ParseWordLine with the word's text as a part of `line`.
template <class Commas>
WordLineResult ParseLine(std::string_view line, const Commas& commas, std::string_view& text,
                         int16_t& number) {
    size_t c1 = commas.Next(0);
    if (c1 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c1 != 0 && (NumberAt(line, 0) & 32) == 0)
        return WordLineResult::LeftOut;
    size_t c2 = commas.Next(c1 + 1);
    if (c2 == std::string_view::npos)
        return WordLineResult::Stop;
    text = line.substr(c1 + 1, c2 - c1 - 1);
    size_t c3 = commas.Next(c2 + 1);
    size_t c4 = c3 == std::string_view::npos ? c3 : commas.Next(c3 + 1);
    if (c4 == std::string_view::npos)
        return WordLineResult::Stop;
    const auto bits = static_cast<uint32_t>(NumberAt(line, c4 + 1));
    number = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
    size_t c5 = commas.Next(c4 + 1);
    size_t c6 = c5 == std::string_view::npos ? c5 : commas.Next(c5 + 1);
    if (c6 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c6 + 1 < line.size() && line[c6 + 1] == ',')
        return WordLineResult::LeftOut;
    return WordLineResult::Taken;
}

}  // namespace

WordLineResult ParseWordLine(std::string_view line, ParsedWord& word) {
    std::string_view text;  // no data until the line has its second column
    const WordLineResult result = ParseLine(line, LineCommas{line}, text, word.number);
    if (text.data() != nullptr)
        word.text = std::string(text);
    return result;
}

int32_t ReadWordList(const WordSource& read, RecognitionWord* words, int32_t capacity) {
    PieceReader reader(read);
    std::string_view header;
    reader.Next(header);
    int32_t count = 0;
    if (capacity <= 0)
        return count;
    // The words of at most kWordInPlace bytes take at most 13 bytes in UTF-8 and one written
    // past them: within the 15 that every string holds without a room of its own.
    constexpr size_t kWordInPlace = 9, kShortRoom = 15;
    // Each word is converted from the piece into a buffer on the stack: no word's text needs
    // a copy of its own on the way, and a short word's UTF-8 form fits its string in place.
    char utf8[Cp932Utf8Room(kWordLinePiece)];
    // A piece that PlainlyLeftOutAt would pass over, but that comes the careful way, is left
    // out by the full parse as well. The work of a line is inlined by force: called out of line,
    // it would make the loop that passes over the left-out lines keep its state in memory.
    reader.ForEach(
        PlainlyLeftOutAt, [&](std::string_view piece) __attribute__((always_inline)) {
            std::string_view text;
            int16_t number = 0;
            // A short line's commas at once (the reader's buffer may be read past its bytes).
            const WordLineResult result =
                piece.size() < 64
                    ? ParseShortLine(piece, CommasOf(piece.data(), piece.size()), text, number)
                    : ParseLine(piece, LineCommas{piece}, text, number);
            if (result == WordLineResult::Stop)
                return false;
            if (result == WordLineResult::LeftOut)
                return true;
            words[count].number = number;
            std::string& into = words[count].text;
            into.clear();
            // A short word of the common characters is converted in the string's own room,
            // which holds its at most 13 bytes and the byte written past them: no copy on the
            // way, and no call.
            if (text.size() <= kWordInPlace) {
                into.append(kShortRoom, '\0');
                const size_t length = CommonToUtf8(text, into.data());
                if (length != SIZE_MAX) {
                    into.resize(length);
                    return ++count < capacity;
                }
                into.clear();
            }
            // Any other word by way of the buffer, into a string just made as a rule: an
            // append, without the checks of an assignment for a source within the string.
            size_t length = CommonToUtf8(text, utf8);
            if (length == SIZE_MAX)
                length = Cp932ToUtf8(text, utf8);
            into.append(utf8, length);
            return ++count < capacity;
        });
    return count;
}

FileResult LoadRecognitionWords(WordList& list) {
    if (list.Held())
        return {};
    CFile file;
    if (FileResult opened = file.Open(list.wordFile, CFile::Mode::ReadShared); !opened)
        return opened;
    auto words = std::make_unique<RecognitionWord[]>(kWordCapacity);
    // The file is read up to the length that the open found (which the file knows without a
    // call), so that no read has to come back empty to tell the end; a read that gives fewer
    // bytes than asked has met the end as well.
    uint64_t left = file.SeekToEnd();
    file.Seek(0);
    const auto read = [&file, &left](char* buffer, size_t size) -> size_t {
        const size_t asked = static_cast<size_t>(std::min<uint64_t>(size, left));
        if (asked == 0)
            return 0;
        const size_t n = file.Read(buffer, asked);
        left = n < asked ? 0 : left - n;
        return n;
    };
    const int32_t count = ReadWordList(read, words.get(), kWordCapacity);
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
