// The dispatch search and the measuring walk over arbitrary bytes, in memory: the pieces of the
// locator that read the main program image. A found R must lie inside the bytes searched, the
// search's two ways (vector and portable) must agree, and a measured room must lie inside the
// bytes walked.
//
// Input: bytes 0-1 the recognition number, bytes 2-5 the old program's address, the rest the
// bytes placed from kDispatchSearchStart - 64 on (or the old program for the walk).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sanitizer/asan_interface.h>

#include "program/locator.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    const int32_t number = (data[0] | (data[1] << 8)) % 472 + 1;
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
    if (r < 0 || (r > 0 && static_cast<uint32_t>(r) + 4 > length))
        abort();
    // The vector search and the portable one must agree on every window.
    if (detail::FindDispatchPortable(window, length, number) != r)
        abort();

    // The old program: the input's bytes themselves, which end where libFuzzer's buffer ends.
    const int32_t room = MeasureRoom(body, static_cast<uint32_t>(bodySize), address);
    if (room < -9 || room > static_cast<int32_t>(bodySize) - 9)
        abort();
    return 0;
}
