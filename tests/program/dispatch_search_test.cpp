// The dispatch search against a plain reference search, written from the rules position by
// position, over random windows with planted patterns and handlers: the fast search (vector
// compare, memo of dead handlers, memchr over sparse stretches) and its portable fallback must
// give the same result as the reference on every window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "program/locator.h"
#include "toolkit/bytes.h"

namespace utaba {
namespace {

using Bytes = std::vector<uint8_t>;

int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The reference: every position from 0x28000 to 0x2FFFF in turn, every byte checked against
// the bytes read, no shortcut.
class Reference {
  public:
    Reference(const Bytes& window, uint32_t size) : w_(window), size_(size) {}

    int32_t Find(int32_t number) const {
        const uint8_t pattern[7] = {static_cast<uint8_t>(number),
                                    static_cast<uint8_t>(number >> 8),
                                    0x00,
                                    0x00,
                                    0xD1,
                                    0xD9,
                                    0xE0};
        for (int64_t i = 0x28000; i <= 0x2FFFF; ++i) {
            if (i + 4 > size_)
                break;
            bool same = true;
            for (int k = 0; k < 7 && same; ++k)
                same = w_[i - 7 + k] == pattern[k];
            if (!same)
                continue;
            if (std::optional<int32_t> r = Follow(*Le32(Wrap(i))))
                return *r;
        }
        return 0;
    }

  private:
    std::optional<int32_t> Follow(int32_t t) const {
        int32_t h = t;
        if (Is(Wrap(int64_t{t} + 1), 0xC4) &&
            (Is(Wrap(int64_t{t} + 6), 0xCC) || Is(Wrap(int64_t{t} + 6), 0xCD))) {
            h = Wrap(int64_t{t} + 11);
            if (Is(Wrap(int64_t{t} + 11), 0x81)) {
                std::optional<int32_t> jump = Le32(Wrap(int64_t{t} + 12));
                if (!jump)
                    return std::nullopt;
                h = *jump;
            }
        }
        if (!Is(Wrap(int64_t{h} + 10), 0x82)) {
            if (!Is(Wrap(int64_t{h} + 11), 0x81))
                return std::nullopt;
            std::optional<int32_t> jump = Le32(Wrap(int64_t{h} + 12));
            if (!jump || !Is(Wrap(int64_t{*jump} + 10), 0x82))
                return std::nullopt;
            h = *jump;
        }
        const int32_t r = Wrap(int64_t{h} + 11);
        if (!Le32(r))
            return std::nullopt;
        return r;
    }
    bool Is(int32_t pos, uint8_t value) const {
        return pos >= 0 && static_cast<uint32_t>(pos) < size_ && w_[pos] == value;
    }
    std::optional<int32_t> Le32(int32_t pos) const {
        if (pos < 0 || static_cast<int64_t>(pos) + 4 > size_)
            return std::nullopt;
        return static_cast<int32_t>(ReadLe32(w_.data() + pos));
    }

    const Bytes& w_;
    uint32_t size_;
};

class Random {
  public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

  private:
    uint64_t s_;
};

void Put32(Bytes& w, int64_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) {
        if (at + k >= 0 && static_cast<size_t>(at + k) < w.size())
            w[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    }
}

void PutByte(Bytes& w, int64_t at, uint8_t v) {
    if (at >= 0 && static_cast<size_t>(at) < w.size())
        w[at] = v;
}

// Builds one random window after another in one buffer: a stretch of the search range and a
// handler area filled with the bytes that matter (pattern bytes, 81, 82, C4, CC, CD), patterns
// planted on them with handler addresses that resolve, lead nowhere, repeat, or point outside
// the bytes read, and handlers of every shape planted at those addresses.
class WindowMaker {
  public:
    explicit WindowMaker(uint64_t seed) : random_(seed), window_(kDispatchWindowSize, 0) {}

    const Bytes& window() const { return window_; }
    uint32_t size() const { return size_; }
    int32_t number() const { return number_; }

    void Next() {
        for (auto [at, count] : dirty_)
            std::fill_n(window_.begin() + at, count, uint8_t{0});
        dirty_.clear();
        // Numbers whose bytes are pattern bytes themselves.
        static constexpr int32_t kTrickyNumbers[] = {0xE0, 0xD1, 0xD9, 0x1D9, 0x100, 1, 472};
        number_ = random_.Chance(20) ? kTrickyNumbers[random_.Below(std::size(kTrickyNumbers))]
                                     : static_cast<int32_t>(random_.Below(472) + 1);
        if (random_.Chance(50))
            size_ = kDispatchWindowSize;
        else
            size_ = kDispatchSearchStart - 16 +
                    random_.Below(kDispatchWindowSize - kDispatchSearchStart + 17);

        // A stretch of the search range: short, long, at the start, at the end, or all of it.
        uint32_t length =
            random_.Chance(3) ? 0x8010 : random_.Below(random_.Chance(20) ? 0x3000 : 600);
        uint32_t from = random_.Chance(15)   ? kDispatchSearchStart - 8
                        : random_.Chance(15) ? kDispatchWindowSize - length
                                             : kDispatchSearchStart - 8 + random_.Below(0x8000);
        from = std::min<uint32_t>(
            from, kDispatchWindowSize - std::min<uint32_t>(length, kDispatchWindowSize));
        length = std::min<uint32_t>(length, kDispatchWindowSize - from);
        const uint32_t style = random_.Below(10);
        Fill(from, length, style);
        Fill(kHandlerArea, 0x200, random_.Below(9));

        // Patterns: a few scattered ones, or one every seventh byte over a stretch.
        if (random_.Chance(15)) {
            const int32_t t = PickHandler(from, length);
            for (uint32_t i = from + 7; i + 4 <= from + length; i += 7)
                PlantPattern(i, t);
        }
        const uint32_t planted = random_.Below(8);
        for (uint32_t k = 0; k < planted; ++k) {
            const uint32_t i = random_.Chance(30) && length > 8
                                   ? from + 7 + random_.Below(length)
                                   : kDispatchSearchStart - 8 + random_.Below(0x8010);
            PlantPattern(i, PickHandler(from, length));
        }
    }

  private:
    static constexpr uint32_t kHandlerArea = 0x1000;

    void Fill(uint32_t from, uint32_t length, uint32_t style) {
        if (length == 0)
            return;
        dirty_.push_back({from, length});
        const uint8_t low = static_cast<uint8_t>(number_),
                      high = static_cast<uint8_t>(number_ >> 8);
        const uint8_t alphabet[] = {0x00, 0xE0, 0xD1, 0xD9, low,  high,
                                    0x81, 0x82, 0xC4, 0xCC, 0xCD, 0x10};
        for (uint32_t k = 0; k < length; ++k) {
            uint8_t b;
            switch (style) {
                case 0:
                    b = 0xE0;
                    break;
                case 1:
                    b = static_cast<uint8_t>(random_.Next());
                    break;
                case 2:  // sparse: mostly zero
                    b = random_.Chance(3) ? alphabet[random_.Below(std::size(alphabet))] : 0;
                    break;
                default:
                    b = alphabet[random_.Below(std::size(alphabet))];
            }
            window_[from + k] = b;
        }
    }

    // A handler address, and sometimes a handler of some shape planted at it.
    int32_t PickHandler(uint32_t from, uint32_t length) {
        if (!used_.empty() && random_.Chance(25))
            return used_[random_.Below(static_cast<uint32_t>(used_.size()))];
        int32_t t;
        switch (random_.Below(7)) {
            case 0:
                t = static_cast<int32_t>(random_.Next());
                break;
            case 1:
                t = -static_cast<int32_t>(random_.Below(40));
                break;
            case 2:  // near the end of the bytes read
                t = static_cast<int32_t>(size_) - static_cast<int32_t>(random_.Below(30));
                break;
            case 3:  // inside the stretch
                t = static_cast<int32_t>(from + random_.Below(length + 1));
                break;
            default:
                t = static_cast<int32_t>(kHandlerArea + random_.Below(0x1C0));
        }
        if (random_.Chance(70))
            PlantHandler(t);
        if (used_.size() < 16)
            used_.push_back(t);
        else
            used_[random_.Below(16)] = t;
        return t;
    }

    int32_t Target() {
        return random_.Chance(80) ? static_cast<int32_t>(kHandlerArea + random_.Below(0x200))
                                  : static_cast<int32_t>(random_.Next());
    }

    void PlantHandler(int32_t t) {
        const int64_t at = t;
        int64_t h = at;
        if (random_.Chance(40)) {  // the eleven-byte prefix
            PutByte(window_, at + 1, 0xC4);
            PutByte(window_, at + 6, random_.Chance(50) ? 0xCC : random_.Chance(80) ? 0xCD : 0xCB);
            h = at + 11;
            if (random_.Chance(60)) {
                const int32_t to = Target();
                PutByte(window_, at + 11, 0x81);
                Put32(window_, at + 12, to);
                h = to;
            }
        }
        switch (random_.Below(4)) {
            case 0:  // the start instruction right there
                PutByte(window_, h + 10, 0x82);
                break;
            case 1: {  // behind a jump
                const int32_t to = Target();
                PutByte(window_, h + 10, 0x00);
                PutByte(window_, h + 11, 0x81);
                Put32(window_, h + 12, to);
                PutByte(window_, int64_t{to} + 10, random_.Chance(70) ? 0x82 : 0x00);
                break;
            }
            case 2:  // a chain that ends nowhere
                PutByte(window_, h + 10, 0x00);
                PutByte(window_, h + 11, 0x81);
                Put32(window_, h + 12, static_cast<int32_t>(kHandlerArea + 0x1F0));
                break;
            default:  // whatever the bytes hold
                break;
        }
    }

    void PlantPattern(uint32_t i, int32_t t) {
        if (i < 7 || i + 4 > kDispatchWindowSize)
            return;
        const uint8_t bytes[7] = {static_cast<uint8_t>(number_),
                                  static_cast<uint8_t>(number_ >> 8),
                                  0x00,
                                  0x00,
                                  0xD1,
                                  0xD9,
                                  0xE0};
        std::copy(std::begin(bytes), std::end(bytes), window_.begin() + (i - 7));
        Put32(window_, i, t);
        dirty_.push_back({i - 7, 11});
    }

    Random random_;
    Bytes window_;
    uint32_t size_ = kDispatchWindowSize;
    int32_t number_ = 1;
    std::vector<int32_t> used_;
    std::vector<std::pair<uint32_t, uint32_t>> dirty_;
};

TEST(DispatchSearch, SameResultAsTheReferenceOnRandomWindows) {
    WindowMaker maker(0x5EED1234ABCDull);
    int found = 0;
    constexpr int kWindows = 20000;
    for (int n = 0; n < kWindows; ++n) {
        maker.Next();
        const Bytes& w = maker.window();
        const int32_t expected = Reference(w, maker.size()).Find(maker.number());
        const int32_t fast = FindDispatch(w.data(), maker.size(), maker.number());
        const int32_t portable =
            detail::FindDispatchPortable(w.data(), maker.size(), maker.number());
        ASSERT_EQ(fast, expected) << "window " << n << ", number " << maker.number() << ", size "
                                  << maker.size();
        ASSERT_EQ(portable, expected) << "window " << n;
        found += expected != 0;
    }
    // Both outcomes are common, so neither side of the search goes untested.
    EXPECT_GT(found, kWindows / 10);
    EXPECT_LT(found, kWindows * 9 / 10);
}

TEST(DispatchSearch, DenseWindows) {
    // Windows where the quick paths have the most to do: E0 everywhere, the pattern on every
    // seventh byte with one dead handler, and the same with the resolving handler last.
    Bytes allBranch(kDispatchWindowSize, 0xE0);
    Bytes nearMatch(kDispatchWindowSize, 0x00);
    const uint8_t pattern[7] = {30, 0, 0, 0, 0xD1, 0xD9, 0xE0};
    for (size_t at = kDispatchSearchStart - 7; at + 7 <= nearMatch.size(); at += 7)
        std::copy(std::begin(pattern), std::end(pattern),
                  nearMatch.begin() + static_cast<ptrdiff_t>(at));
    // The last pattern whose handler address lies well inside the window gets its own
    // handler, which resolves; every other one has the dead handler at 30.
    Bytes lastResolves = nearMatch;
    size_t lastI = 0;
    for (size_t i = kDispatchSearchStart; i + 16 <= kDispatchWindowSize; i += 7)
        lastI = i;
    Put32(lastResolves, static_cast<int64_t>(lastI), 0x100);
    lastResolves[0x100 + 10] = 0x82;
    for (const Bytes* w : {&allBranch, &nearMatch, &lastResolves}) {
        for (uint32_t size :
             {kDispatchWindowSize, kDispatchWindowSize - 5, kDispatchSearchStart + 21}) {
            for (int32_t number : {30, 224}) {
                const int32_t expected = Reference(*w, size).Find(number);
                EXPECT_EQ(FindDispatch(w->data(), size, number), expected);
                EXPECT_EQ(detail::FindDispatchPortable(w->data(), size, number), expected);
            }
        }
    }
    EXPECT_EQ(Reference(lastResolves, kDispatchWindowSize).Find(30), 0x100 + 11);
}

}  // namespace
}  // namespace utaba
