// The dispatch search and the measuring walk over arbitrary bytes, in memory: the pieces of the
// locator that read the main program image. Each result must equal that of a second, naive
// reading of the same bytes written here from the rules alone (every position tried in turn,
// every byte looked up through one bounds-checked accessor, 64-bit arithmetic), so a search
// that skips a position, follows a handler wrongly or measures a program to the wrong end
// fails; and the search's two ways (vector and portable) must agree.
//
// Input: bytes 0-1 the recognition number, bytes 2-5 the old program's address, the rest the
// bytes placed from kDispatchSearchStart - 64 on (or the old program for the walk).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <sanitizer/asan_interface.h>

#include "program/locator.h"
#include "toolkit/bytes.h"

using namespace utaba;

namespace {

// The bytes read; a position outside them holds nothing.
struct Bytes {
    const uint8_t* data;
    int64_t size;
    std::optional<uint8_t> At(int64_t pos) const {
        if (pos < 0 || pos >= size)
            return std::nullopt;
        return data[pos];
    }
    bool Is(int64_t pos, uint8_t value) const { return At(pos) == value; }
    // The signed 32-bit little-endian value at `pos`, when all four bytes were read.
    std::optional<int64_t> Le32(int64_t pos) const {
        if (pos < 0 || pos > size - 4)
            return std::nullopt;
        return static_cast<int32_t>(ReadLe32(data + pos));
    }
};

// An address as the byte code holds it: 32 bits, wrapping.
int64_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// R for the handler at T, following the handler shapes; nothing when no 0x82 is reached.
std::optional<int64_t> NaiveHandler(const Bytes& b, int64_t t) {
    int64_t h = t;
    if (b.Is(Wrap(t + 1), 0xC4) && (b.Is(Wrap(t + 6), 0xCC) || b.Is(Wrap(t + 6), 0xCD))) {
        h = Wrap(t + 11);
        if (b.Is(h, 0x81)) {
            auto jump = b.Le32(Wrap(t + 12));
            if (!jump)
                return std::nullopt;
            h = *jump;
        }
    }
    if (!b.Is(Wrap(h + 10), 0x82)) {
        if (!b.Is(Wrap(h + 11), 0x81))
            return std::nullopt;
        auto jump = b.Le32(Wrap(h + 12));
        if (!jump || !b.Is(Wrap(*jump + 10), 0x82))
            return std::nullopt;
        h = *jump;
    }
    const int64_t r = Wrap(h + 11);
    if (!b.Le32(r))
        return std::nullopt;  // the program's address itself cannot be read
    return r;
}

int64_t NaiveFindDispatch(const Bytes& b, int32_t number) {
    const uint8_t pattern[7] = {
        static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0, 0, 0xD1, 0xD9, 0xE0};
    for (int64_t i = 0x28000; i <= 0x2FFFF && i + 4 <= b.size; ++i) {
        bool match = true;
        for (int k = 0; k < 7 && match; ++k)
            match = b.Is(i - 7 + k, pattern[k]);
        if (!match)
            continue;
        if (auto r = NaiveHandler(b, *b.Le32(i)))
            return *r;
    }
    return 0;
}

// The length of the instruction at `f` by the walk rules; nothing when it runs past the end.
std::optional<int64_t> NaiveLength(const Bytes& b, int64_t f) {
    const uint8_t op = *b.At(f);
    int64_t length = 1;
    if (op == 0x81 || op == 0x82 || op == 0xE0 || op == 0x8C || (op >= 0xC4 && op <= 0xCF))
        length = 5;
    else if (op == 0x88)
        length = 2;
    else if (op == 0x90) {
        auto count = b.At(f + 5);
        if (!count)
            return std::nullopt;
        length = 6 + *count;
    }
    if (f + length > b.size)
        return std::nullopt;
    return length;
}

int64_t NaiveMeasureRoom(const Bytes& b, int32_t a) {
    int64_t reach = 0;
    for (int64_t f = 0; f < b.size;) {
        if (f > 4 && (b.Is(f - 5, 0x81) || b.Is(f - 1, 0x83)) && reach > 0 && reach < f)
            return f - 9;
        auto length = NaiveLength(b, f);
        if (!length)
            break;
        const uint8_t op = *b.At(f);
        if (op == 0x81 || op == 0xE0)
            reach = std::max(reach, Wrap(*b.Le32(f + 1) - a));
        f += *length;
    }
    return b.size - 9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    const int32_t number = ReadLe16(data) % 472 + 1;
    int32_t address;
    std::memcpy(&address, data + 2, sizeof address);
    const uint8_t* body = data + 6;
    const size_t bodySize =
        std::min<size_t>(size - 6, kDispatchWindowSize - kDispatchSearchStart + 64);

    // The window: zero bytes up to the search, then the input, cut where the input ends. It is
    // laid at the end of one buffer so that ASan sees a read past it; the buffer's bytes in
    // front of it are poisoned.
    constexpr size_t kCapacity = kDispatchWindowSize + 64;
    static uint8_t* const buffer = new uint8_t[kCapacity];
    const uint32_t length = kDispatchSearchStart - 64 + static_cast<uint32_t>(bodySize);
    uint8_t* window = buffer + (kCapacity - length);
    ASAN_UNPOISON_MEMORY_REGION(buffer, kCapacity);
    std::memset(window, 0, length - bodySize);
    std::memcpy(window + length - bodySize, body, bodySize);
    ASAN_POISON_MEMORY_REGION(buffer, kCapacity - length);
    const int32_t r = FindDispatch(window, length, number);
    if (r != NaiveFindDispatch({window, length}, number))
        abort();
    // The vector search and the portable one must agree on every window.
    if (detail::FindDispatchPortable(window, length, number) != r)
        abort();

    // The old program: the input's bytes themselves, which end where libFuzzer's buffer ends.
    const int32_t room = MeasureRoom(body, static_cast<uint32_t>(bodySize), address);
    if (room != NaiveMeasureRoom({body, static_cast<int64_t>(bodySize)}, address))
        abort();
    return 0;
}
