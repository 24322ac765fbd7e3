#include "program/locator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define UTABA_DISPATCH_SSE2 1
#else
#define UTABA_DISPATCH_SSE2 0
#endif
// GCC and Clang on x86-64 build a second gear for processors with AVX2, chosen at run time.
#if UTABA_DISPATCH_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define UTABA_DISPATCH_AVX2 1
#else
#define UTABA_DISPATCH_AVX2 0
#endif

#include "program/walk.h"
#include "toolkit/cpu_features.h"

namespace utaba {
namespace {

constexpr uint8_t kDispatchMarks[] = {0xD1, 0xD9, kOpBranch};
constexpr uint8_t kPrefixData = 0xC4;
constexpr uint8_t kPrefixModeA = 0xCC;
constexpr uint8_t kPrefixModeB = 0xCD;
// Bytes of a handler's optional prefix: one byte, a C4 instruction and a CC or CD instruction.
constexpr int32_t kPrefixLength = 11;

// The bytes read from the file. Positions are file offsets computed with 32-bit wrap-around;
// a position outside the bytes read holds nothing. With a trace, it notes the stretches of
// handler code that a follow enters and every byte it reads there.
class Window {
  public:
    Window(const uint8_t* data, uint32_t size, DispatchCode* trace = nullptr)
        : data_(data), size_(size), trace_(trace) {}

    uint32_t size() const { return size_; }

    // A follow goes on at `at`: a stretch of handler code begins there (the same one when it
    // already begins there).
    void Enter(int32_t at) const {
        if (!trace_)
            return;
        DispatchCode& c = *trace_;
        if (c.count > 0 && c.stretches[c.count - 1].first == at)
            return;
        if (c.count < DispatchCode::kMaxStretches)
            c.stretches[c.count++] = {at, at};
    }

    bool ByteIs(int32_t base, int32_t delta, uint8_t value) const {
        Note(base, delta, 1);
        int32_t pos = AddWrap(base, delta);
        return pos >= 0 && static_cast<uint32_t>(pos) < size_ && data_[pos] == value;
    }

    std::optional<int32_t> Le32(int32_t base, int32_t delta) const {
        Note(base, delta, 4);
        int32_t pos = AddWrap(base, delta);
        if (pos < 0 || static_cast<uint32_t>(pos) > size_ || size_ - pos < 4)
            return std::nullopt;
        return ReadLe32(data_ + pos);
    }

  private:
    // The `count` bytes at base + delta are read in the stretch entered last.
    void Note(int32_t base, int32_t delta, int32_t count) const {
        if (!trace_ || trace_->count == 0)
            return;
        ImageStretch& s = trace_->stretches[trace_->count - 1];
        s.last = std::max(s.last, int64_t{base} + delta + count - 1);
    }

    const uint8_t* data_;
    uint32_t size_;
    DispatchCode* trace_;
};

// The seven bytes in front of handler address position `i` are `number` as a 32-bit value
// (its top two bytes 0) followed by D1 D9 E0. `i` is at least 7.
// It runs for every E0 byte of the window: the four number bytes are compared as one value.
inline bool PatternBefore(const uint8_t* bytes, uint32_t i, int32_t number) {
    const uint8_t* p = bytes + i - 7;
    return p[6] == kDispatchMarks[2] && ReadLe32(p) == (static_cast<uint32_t>(number) & 0xFFFFu) &&
           p[4] == kDispatchMarks[0] && p[5] == kDispatchMarks[1];
}

// Steps over the optional eleven-byte prefix at `t`, following the jump that may stand behind
// it. Nothing when that jump's address cannot be read.
std::optional<int32_t> SkipPrefix(const Window& w, int32_t t) {
    w.Enter(t);
    bool prefixed = w.ByteIs(t, 1, kPrefixData) &&
                    (w.ByteIs(t, 6, kPrefixModeA) || w.ByteIs(t, 6, kPrefixModeB));
    if (!prefixed)
        return t;
    if (!w.ByteIs(t, kPrefixLength, kOpJump))
        return AddWrap(t, kPrefixLength);
    return w.Le32(t, kPrefixLength + 1);
}

// R of the handler at `h`: its 0x82 instruction stands at h + 10, or behind the jump at
// h + 11. Nothing when neither leads to an 0x82 whose operand can be read.
std::optional<int32_t> FindStart(const Window& w, int32_t h) {
    w.Enter(h);
    if (!w.ByteIs(h, 10, kOpStart)) {
        if (!w.ByteIs(h, 11, kOpJump))
            return std::nullopt;
        std::optional<int32_t> target = w.Le32(h, 12);
        if (!target)
            return std::nullopt;
        w.Enter(*target);
        if (!w.ByteIs(*target, 10, kOpStart))
            return std::nullopt;
        h = *target;
    }
    int32_t r = AddWrap(h, 11);
    if (!w.Le32(r, 0))
        return std::nullopt;
    return r;
}

// Handler addresses whose handler has been followed and led nowhere. What a handler leads to
// depends on its address and the window alone, so an address that failed once fails again; a
// window that repeats one dead handler thousands of times follows it once. Direct-mapped: a
// collision only forgets an address, which then is followed again.
class FailedHandlers {
  public:
    bool Contains(int32_t t) const {
        const uint32_t slot = Slot(t);
        return (used_ >> slot & 1u) != 0 && addresses_[slot] == t;
    }
    void Add(int32_t t) {
        const uint32_t slot = Slot(t);
        addresses_[slot] = t;
        used_ |= uint64_t{1} << slot;
    }

  private:
    static uint32_t Slot(int32_t t) { return (static_cast<uint32_t>(t) * 0x9E3779B1u) >> 26; }
    uint64_t used_ = 0;
    int32_t addresses_[64];
};

// One search of a window: its bytes, the last position tried, and the handlers.
struct DispatchSearch {
    DispatchSearch(const uint8_t* bytes, uint32_t size)
        : window(bytes, size),
          bytes(bytes),
          // Handler address positions i with all four bytes of T read (size is at least
          // kDispatchSearchStart + 4).
          last(std::min(kDispatchWindowSize - 1, size - 4)) {}

    // R of the handler whose address stands at position `i` (the pattern in front of it
    // matched), 0 when it leads nowhere.
    int32_t TryHandler(uint32_t i, FailedHandlers& failed) const {
        const int32_t t = ReadLe32(bytes + i);
        if (failed.Contains(t))
            return 0;
        if (std::optional<int32_t> h = SkipPrefix(window, t)) {
            if (std::optional<int32_t> r = FindStart(window, *h))
                return *r;
        }
        failed.Add(t);
        return 0;
    }

    Window window;
    const uint8_t* bytes;
    uint32_t last;
};

#if UTABA_DISPATCH_SSE2
// The search in two gears. Over sparse stretches it finds one E0 after the other with memchr
// and checks the pattern in front of each, as the portable search does. Where E0 bytes come
// close together it takes 32 positions a step: their E0 bytes first, then, only in a step that
// has one, the other six pattern bytes, each compared at sixteen positions at once, and drops
// the positions whose handler address is the one that failed last. A step without an E0 goes
// back to memchr. `matchedAt`, when given, receives the position of the match.
int32_t FindDispatchSse2(const uint8_t* window, uint32_t size, int32_t number,
                         uint32_t* matchedAt) {
    if (size < kDispatchSearchStart + 4)
        return 0;
    const DispatchSearch search(window, size);
    FailedHandlers failed;
    const auto splat = [](uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); };
    const __m128i branch = splat(kOpBranch), low = splat(static_cast<uint8_t>(number)),
                  high = splat(static_cast<uint8_t>(number >> 8)), zero = _mm_setzero_si128(),
                  mark0 = splat(kDispatchMarks[0]), mark1 = splat(kDispatchMarks[1]);
    // The sixteen bytes at `p`, which may lie anywhere.
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // The four bytes of the handler address that failed last, at each of sixteen places.
    __m128i dead[4] = {zero, zero, zero, zero};
    bool anyDead = false;
    // R of the handler at position `at`; a dead one becomes the last that failed.
    const auto tryAt = [&](uint32_t at) {
        const int32_t r = search.TryHandler(at, failed);
        if (r == 0) {
            for (int k = 0; k < 4; ++k)
                dead[k] = splat(window[at + k]);
            anyDead = true;
        } else if (matchedAt) {
            *matchedAt = at;
        }
        return r;
    };
    // Positions p to p + 15 whose seven bytes in front are the pattern (their E0 marks given),
    // less those whose handler address is the dead one.
    const auto matches = [&](const uint8_t* p, __m128i marks) {
        __m128i match = _mm_and_si128(marks, _mm_cmpeq_epi8(load(p - 7), low));
        match = _mm_and_si128(match, _mm_cmpeq_epi8(load(p - 6), high));
        match = _mm_and_si128(match, _mm_cmpeq_epi8(load(p - 5), zero));
        match = _mm_and_si128(match, _mm_cmpeq_epi8(load(p - 4), zero));
        match = _mm_and_si128(match, _mm_cmpeq_epi8(load(p - 3), mark0));
        match = _mm_and_si128(match, _mm_cmpeq_epi8(load(p - 2), mark1));
        if (anyDead) {
            __m128i same = _mm_cmpeq_epi8(load(p), dead[0]);
            same = _mm_and_si128(same, _mm_cmpeq_epi8(load(p + 1), dead[1]));
            same = _mm_and_si128(same, _mm_cmpeq_epi8(load(p + 2), dead[2]));
            same = _mm_and_si128(same, _mm_cmpeq_epi8(load(p + 3), dead[3]));
            match = _mm_andnot_si128(same, match);
        }
        return static_cast<uint32_t>(_mm_movemask_epi8(match));
    };
    // An E0 this close behind the one before switches to steps of 32.
    constexpr uint32_t kDenseGap = 8;
    constexpr uint32_t kStep = 32;
    uint32_t i = kDispatchSearchStart;
    while (i <= search.last) {
        const void* mark = std::memchr(window + i - 1, kOpBranch, search.last - i + 1);
        if (!mark)
            return 0;
        const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - window) + 1;
        if (PatternBefore(window, at, number)) {
            if (int32_t r = tryAt(at))
                return r;
        }
        const bool dense = at - i < kDenseGap;
        i = at + 1;
        if (!dense)
            continue;
        // A step covers positions i to i + 31 and reads bytes i - 7 to i + 34 (the last handler
        // address), all inside the bytes read since i + 31 is at most size - 4.
        while (i + kStep - 1 <= search.last) {
            const uint8_t* p = window + i;
            const __m128i marksLow = _mm_cmpeq_epi8(load(p - 1), branch);
            const __m128i marksHigh = _mm_cmpeq_epi8(load(p + 15), branch);
            if (_mm_movemask_epi8(_mm_or_si128(marksLow, marksHigh)) == 0) {
                i += kStep;
                break;
            }
            // Matching positions in rising order.
            for (uint32_t bits = matches(p, marksLow) | matches(p + 16, marksHigh) << 16; bits != 0;
                 bits &= bits - 1) {
                if (int32_t r = tryAt(i + static_cast<uint32_t>(std::countr_zero(bits))))
                    return r;
            }
            i += kStep;
        }
    }
    return 0;
}
#endif

#if UTABA_DISPATCH_AVX2
#define UTABA_AVX2 __attribute__((target("avx2")))

UTABA_AVX2 inline __m256i Splat32(uint8_t v) {
    return _mm256_set1_epi8(static_cast<char>(v));
}

UTABA_AVX2 inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The pattern bytes of one number, and the handler address that failed last, at each of 32
// places.
struct Avx2Pattern {
    __m256i low, high, mark0, mark1;
    __m256i dead[4];
    bool anyDead = false;
};

// Positions p to p + 31 whose seven bytes in front are the pattern (their E0 marks given),
// less those whose handler address is the dead one.
UTABA_AVX2 inline uint32_t Avx2Matches(const uint8_t* p, __m256i marks, const Avx2Pattern& k) {
    // Each byte compared on its own, then the results joined as a tree: no compare waits for
    // another.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i number16 = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p - 7), k.low),
                                              _mm256_cmpeq_epi8(Load32(p - 6), k.high));
    const __m256i zeros = _mm256_cmpeq_epi8(_mm256_or_si256(Load32(p - 5), Load32(p - 4)), zero);
    const __m256i mark01 = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p - 3), k.mark0),
                                            _mm256_cmpeq_epi8(Load32(p - 2), k.mark1));
    __m256i match =
        _mm256_and_si256(_mm256_and_si256(marks, number16), _mm256_and_si256(zeros, mark01));
    if (k.anyDead) {
        const __m256i same =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(Load32(p), k.dead[0]),
                                              _mm256_cmpeq_epi8(Load32(p + 1), k.dead[1])),
                             _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p + 2), k.dead[2]),
                                              _mm256_cmpeq_epi8(Load32(p + 3), k.dead[3])));
        match = _mm256_andnot_si256(same, match);
    }
    return static_cast<uint32_t>(_mm256_movemask_epi8(match));
}

// R of the handler at position `at`; a dead one becomes the last that failed.
UTABA_AVX2 inline int32_t Avx2TryAt(const DispatchSearch& search, FailedHandlers& failed,
                                    uint32_t at, Avx2Pattern& k, uint32_t* matchedAt) {
    const int32_t r = search.TryHandler(at, failed);
    if (r == 0) {
        for (int b = 0; b < 4; ++b)
            k.dead[b] = Splat32(search.bytes[at + b]);
        k.anyDead = true;
    } else if (matchedAt) {
        *matchedAt = at;
    }
    return r;
}

// The SSE2 search with a step of 32 positions in one AVX2 register: the same two gears, the
// same pattern test and the same dead handler address, half the instructions a position.
UTABA_AVX2 int32_t FindDispatchAvx2(const uint8_t* window, uint32_t size, int32_t number,
                                    uint32_t* matchedAt) {
    if (size < kDispatchSearchStart + 4)
        return 0;
    const DispatchSearch search(window, size);
    FailedHandlers failed;
    Avx2Pattern k;
    k.low = Splat32(static_cast<uint8_t>(number));
    k.high = Splat32(static_cast<uint8_t>(number >> 8));
    k.mark0 = Splat32(kDispatchMarks[0]);
    k.mark1 = Splat32(kDispatchMarks[1]);
    const __m256i branch = Splat32(kOpBranch);
    constexpr uint32_t kDenseGap = 8;
    constexpr uint32_t kStep = 32;
    uint32_t i = kDispatchSearchStart;
    while (i <= search.last) {
        const void* mark = std::memchr(window + i - 1, kOpBranch, search.last - i + 1);
        if (!mark)
            return 0;
        const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - window) + 1;
        if (PatternBefore(window, at, number)) {
            if (int32_t r = Avx2TryAt(search, failed, at, k, matchedAt))
                return r;
        }
        const bool dense = at - i < kDenseGap;
        i = at + 1;
        if (!dense)
            continue;
        // A step covers positions i to i + 31 and reads bytes i - 7 to i + 34, all inside the
        // bytes read since i + 31 is at most size - 4.
        while (i + kStep - 1 <= search.last) {
            const uint8_t* p = window + i;
            const __m256i marks = _mm256_cmpeq_epi8(Load32(p - 1), branch);
            if (_mm256_movemask_epi8(marks) == 0) {
                i += kStep;
                break;
            }
            for (uint32_t bits = Avx2Matches(p, marks, k); bits != 0; bits &= bits - 1) {
                if (int32_t r =
                        Avx2TryAt(search, failed, i + static_cast<uint32_t>(std::countr_zero(bits)),
                                  k, matchedAt))
                    return r;
            }
            i += kStep;
        }
    }
    return 0;
}

#define UTABA_AVX512 __attribute__((target("avx512bw")))

UTABA_AVX512 inline __m512i Splat64(uint8_t v) {
    return _mm512_set1_epi8(static_cast<char>(v));
}

UTABA_AVX512 inline __m512i Load64(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// The same search with steps of 64 positions, each pattern byte compared at all 64 under the
// mask of those that still match (AVX-512BW).
UTABA_AVX512 int32_t FindDispatchAvx512(const uint8_t* window, uint32_t size, int32_t number,
                                        uint32_t* matchedAt) {
    if (size < kDispatchSearchStart + 4)
        return 0;
    const DispatchSearch search(window, size);
    FailedHandlers failed;
    const __m512i branch = Splat64(kOpBranch), low = Splat64(static_cast<uint8_t>(number)),
                  high = Splat64(static_cast<uint8_t>(number >> 8)), zero = _mm512_setzero_si512(),
                  mark0 = Splat64(kDispatchMarks[0]), mark1 = Splat64(kDispatchMarks[1]);
    __m512i dead[4] = {zero, zero, zero, zero};
    bool anyDead = false;
    const auto tryAt = [&](uint32_t at) UTABA_AVX512 {
        const int32_t r = search.TryHandler(at, failed);
        if (r == 0) {
            for (int b = 0; b < 4; ++b)
                dead[b] = Splat64(window[at + b]);
            anyDead = true;
        } else if (matchedAt) {
            *matchedAt = at;
        }
        return r;
    };
    constexpr uint32_t kDenseGap = 8;
    constexpr uint32_t kStep = 64;
    uint32_t i = kDispatchSearchStart;
    while (i <= search.last) {
        const void* mark = std::memchr(window + i - 1, kOpBranch, search.last - i + 1);
        if (!mark)
            return 0;
        const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - window) + 1;
        if (PatternBefore(window, at, number)) {
            if (int32_t r = tryAt(at))
                return r;
        }
        const bool dense = at - i < kDenseGap;
        i = at + 1;
        if (!dense)
            continue;
        // A step covers positions i to i + 63 and reads bytes i - 7 to i + 66, all inside the
        // bytes read since i + 63 is at most size - 4.
        while (i + kStep - 1 <= search.last) {
            const uint8_t* p = window + i;
            __mmask64 match = _mm512_cmpeq_epi8_mask(Load64(p - 1), branch);
            if (match == 0) {
                i += kStep;
                break;
            }
            // Each byte compared on its own, then the masks joined: no compare waits for
            // another.
            const __mmask64 number16 = _mm512_cmpeq_epi8_mask(Load64(p - 7), low) &
                                       _mm512_cmpeq_epi8_mask(Load64(p - 6), high);
            const __mmask64 zeros =
                _mm512_cmpeq_epi8_mask(_mm512_or_si512(Load64(p - 5), Load64(p - 4)), zero);
            const __mmask64 marks = _mm512_cmpeq_epi8_mask(Load64(p - 3), mark0) &
                                    _mm512_cmpeq_epi8_mask(Load64(p - 2), mark1);
            match &= number16 & zeros & marks;
            if (anyDead && match) {
                const __mmask64 same = (_mm512_cmpeq_epi8_mask(Load64(p), dead[0]) &
                                        _mm512_cmpeq_epi8_mask(Load64(p + 1), dead[1])) &
                                       (_mm512_cmpeq_epi8_mask(Load64(p + 2), dead[2]) &
                                        _mm512_cmpeq_epi8_mask(Load64(p + 3), dead[3]));
                match &= ~same;
            }
            for (uint64_t bits = match; bits != 0; bits &= bits - 1) {
                if (int32_t r = tryAt(i + static_cast<uint32_t>(std::countr_zero(bits))))
                    return r;
            }
            i += kStep;
        }
    }
    return 0;
}

bool HasAvx512() {
    return cpu::HasAvx512bw();
}

bool HasAvx2() {
    return cpu::HasAvx2();
}
#endif

// The room recorded in the header an earlier splice left at `a`: one is there when the four
// bytes at a + 1 hold a + 9. An address before the file's start has no header. The eight bytes
// come from the window when it holds them, else from the file.
std::optional<int32_t> ReadHeaderRoom(ByteFile& file, int32_t a, const uint8_t* window,
                                      uint32_t windowSize) {
    if (a < 0)
        return std::nullopt;
    uint8_t fields[8];
    const uint64_t from = static_cast<uint64_t>(a) + 1;
    const uint8_t* at = fields;
    if (from + sizeof fields <= windowSize) {
        at = window + from;
    } else {
        file.Seek(from);
        if (file.Read(fields, sizeof fields) != sizeof fields)
            return std::nullopt;
    }
    if (static_cast<int32_t>(ReadLe32(at)) != AddWrap(a, kProgramHeaderSize))
        return std::nullopt;
    return static_cast<int32_t>(ReadLe32(at + 4));
}

// The measured program ends at `f` when a jump stands five bytes back or an end one byte back
// (raw bytes, whatever instruction they belong to) and every jump seen so far that points past
// the program's start lands before `f`.
bool EndsAt(const uint8_t* code, uint32_t f, int32_t reach) {
    if (f <= 4 || reach <= 0 || static_cast<uint32_t>(reach) >= f)
        return false;
    return code[f - 5] == kOpJump || code[f - 1] == kOpEnd;
}

// The measuring walk over a program's bytes from its start at `address`, which can stop where
// the bytes at hand end and go on once more of them are there.
class RoomWalk {
  public:
    explicit RoomWalk(int32_t address) : address_(address) {}

    // Walks on over `code`, the first `available` bytes of the program (the same bytes as at
    // the last call, and maybe more). `final`: no byte follows them. The room once it is known;
    // nothing when the walk needs the bytes that follow.
    std::optional<int32_t> Walk(const uint8_t* code, uint32_t available, bool final) {
        while (f_ < available) {
            if (EndsAt(code, f_, reach_))
                return static_cast<int32_t>(f_) - kProgramHeaderSize;
            const Instruction ins = DecodeInstruction(code, available, f_);
            if (!ins.complete) {
                if (!final)
                    return std::nullopt;
                break;  // cut off by the end of the bytes read: the walk ends
            }
            if (ins.opcode == kOpJump || ins.opcode == kOpBranch)
                reach_ = std::max(reach_, SubWrap(ReadLe32(code + f_ + 1), address_));
            f_ += ins.length;
        }
        if (!final)
            return std::nullopt;
        return static_cast<int32_t>(available) - kProgramHeaderSize;
    }

  private:
    int32_t address_;
    int32_t reach_ = 0;
    uint32_t f_ = 0;
};

// The measured room of the old program at `a`. When it starts inside the window, the bytes that
// the window holds are walked where they are, and only the bytes behind the window are read,
// once the walk reaches them.
int32_t MeasureOldProgram(ByteFile& file, int32_t a, LocatorBuffer& held, uint32_t windowSize) {
    uint8_t* buffer = held.data();
    if (a < 0)
        return MeasureRoom(buffer, 0, a);  // nothing can be read before the file's start
    const auto start = static_cast<uint32_t>(a);
    if (start >= windowSize) {
        file.Seek(start);
        const auto size = static_cast<uint32_t>(file.Read(buffer, kDispatchWindowSize));
        held.Hold(start, size);
        return MeasureRoom(buffer, size, a);
    }
    RoomWalk walk(a);
    const uint32_t have = windowSize - start;
    // A window shorter than its full size holds the whole file.
    const bool final = windowSize < kDispatchWindowSize || start == 0;
    if (std::optional<int32_t> room = walk.Walk(buffer + start, have, final))
        return *room;
    std::memmove(buffer, buffer + start, have);
    file.Seek(windowSize);
    const auto more = static_cast<uint32_t>(file.Read(buffer + have, kDispatchWindowSize - have));
    held.Hold(start, have + more);
    return *walk.Walk(buffer, have + more, true);
}

// Sets site.oldRoom and site.roomMeasured for the old program at `a`; the first `windowSize`
// bytes of `buffer` hold the image's first bytes (none when 0).
void SettleRoomOver(ByteFile& file, int32_t a, LocatorBuffer& buffer, uint32_t windowSize,
                    DispatchSite& site) {
    if (std::optional<int32_t> room = ReadHeaderRoom(file, a, buffer.data(), windowSize)) {
        site.oldRoom = *room;
        site.roomMeasured = false;
        return;
    }
    site.roomMeasured = true;
    site.oldRoom = MeasureOldProgram(file, a, buffer, windowSize);
}

}  // namespace

namespace {

// `r`, the search's result; with `code`, the dispatch code that it read is noted there: the
// pattern with its handler address at `at`, then the handler followed once more.
int32_t Traced(const uint8_t* window, uint32_t size, int32_t r, uint32_t at, DispatchCode* code) {
    if (r == 0 || !code)
        return r;
    *code = DispatchCode{};
    code->stretches[code->count++] = {int64_t{at} - 7, int64_t{at} + 3};
    const Window traced(window, size, code);
    if (std::optional<int32_t> h = SkipPrefix(traced, ReadLe32(window + at)))
        FindStart(traced, *h);
    return r;
}

}  // namespace

bool DispatchCode::Covers(uint64_t offset, uint64_t length) const {
    if (length == 0 || offset > static_cast<uint64_t>(INT64_MAX) - length)
        return false;
    const auto first = static_cast<int64_t>(offset);
    const auto last = static_cast<int64_t>(offset + length - 1);
    for (int k = 0; k < count; ++k) {
        if (stretches[k].first <= last && first <= stretches[k].last)
            return true;
    }
    return false;
}

int32_t FindDispatch(const uint8_t* window, uint32_t size, int32_t number, DispatchCode* code) {
    uint32_t at = 0;
#if UTABA_DISPATCH_AVX2
    if (HasAvx512() || HasAvx2()) {
        const int32_t r = HasAvx512()
                              ? FindDispatchAvx512(window, size, number, code ? &at : nullptr)
                              : FindDispatchAvx2(window, size, number, code ? &at : nullptr);
        return Traced(window, size, r, at, code);
    }
#endif
#if UTABA_DISPATCH_SSE2
    const int32_t r = FindDispatchSse2(window, size, number, code ? &at : nullptr);
#else
    const int32_t r = detail::FindDispatchPortable(window, size, number, code ? &at : nullptr);
#endif
    return Traced(window, size, r, at, code);
}

namespace detail {

int32_t FindDispatchPortable(const uint8_t* window, uint32_t size, int32_t number,
                             uint32_t* matchedAt) {
    if (size < kDispatchSearchStart + 4)
        return 0;
    const DispatchSearch search(window, size);
    FailedHandlers failed;
    for (uint32_t i = kDispatchSearchStart; i <= search.last;) {
        // The E0 in front of T, found by memchr: most positions cost no more than a read.
        const void* mark = std::memchr(window + i - 1, kOpBranch, search.last - i + 1);
        if (!mark)
            break;
        i = static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - window) + 1;
        if (PatternBefore(window, i, number)) {
            if (int32_t r = search.TryHandler(i, failed)) {
                if (matchedAt)
                    *matchedAt = i;
                return r;
            }
        }
        ++i;
    }
    return 0;
}

}  // namespace detail

int32_t MeasureRoom(const uint8_t* code, uint32_t size, int32_t a) {
    return *RoomWalk(a).Walk(code, size, true);
}

uint32_t ReadDispatchWindow(ByteFile& image, LocatorBuffer& buffer) {
    const auto size = static_cast<uint32_t>(image.Read(buffer.data(), kDispatchWindowSize));
    buffer.Hold(0, size);
    return size;
}

void SettleRoom(ByteFile& image, int32_t address, LocatorBuffer& scratch, DispatchSite& site) {
    scratch.Hold(0, 0);
    SettleRoomOver(image, address, scratch, 0, site);
}

std::optional<DispatchSite> LocateDispatch(ByteFile& image, LocatorBuffer& buffer,
                                           uint32_t windowSize, int32_t number) {
    DispatchSite site;
    const int32_t r = FindDispatch(buffer.data(), windowSize, number, &site.code);
    if (r == 0)
        return std::nullopt;
    site.operandOffset = r;
    site.oldAddress = ReadLe32(buffer.data() + r);
    // The window's bytes serve the header test and the measure where they reach.
    SettleRoomOver(image, site.oldAddress, buffer, windowSize, site);
    return site;
}

std::optional<DispatchSite> LocateDispatch(ByteFile& image, int32_t number) {
    LocatorBuffer buffer;
    image.Seek(0);
    const uint32_t size = ReadDispatchWindow(image, buffer);
    return LocateDispatch(image, buffer, size, number);
}

}  // namespace utaba
