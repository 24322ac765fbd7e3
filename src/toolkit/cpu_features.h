// Whether the processor, and the system with it, runs the wider vector instructions that the
// searches choose at run time. Asked the first time a search wants to know, not as the program
// starts: __builtin_cpu_supports links in a probe that runs before main and asks the processor
// a dozen questions, each a costly exit to the host under a virtual machine, on every start
// (the window's start among them) whether a search runs or not. GCC and Clang on x86-64 only.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

#include <cstdint>

namespace utaba::cpu {
namespace detail {

struct Features {
    bool avx2 = false;
    bool avx512bw = false;
};

inline Features Probe() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The system must save the vector registers (XCR0, readable once OSXSAVE says so).
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
        return {};
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const bool ymm = (low & 0x06) == 0x06;  // SSE and AVX state
    const bool zmm = (low & 0xE6) == 0xE6;  // and the AVX-512 mask and upper registers
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return {};
    return {ymm && (b & bit_AVX2) != 0, zmm && (b & bit_AVX512BW) != 0};
}

inline const Features& Get() {
    static const Features features = Probe();
    return features;
}

}  // namespace detail

inline bool HasAvx2() {
    return detail::Get().avx2;
}

inline bool HasAvx512bw() {
    return detail::Get().avx512bw;
}

}  // namespace utaba::cpu
#endif
