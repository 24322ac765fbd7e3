/*
 * Reads and prints whole numbers. ScanNumber makes the single pass over the text and hands sign,
 * magnitude and stop position to its callers: ParseEditNumber rejects trailing text and values out
 * of range, while ScanDecimal and DecimalToInt ignore the rest and clamp through Saturate.
 */
#include "toolkit/numbers.h"

#include <limits>

namespace utaba {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Scan {
    bool negative = false;
    bool anyDigit = false;
    bool overflow = false;  // magnitude above 2^32 - 1
    uint64_t magnitude = 0;
    size_t end = 0;  // position after the last digit read
};

// Reads blanks, an optional sign and digits from `pos`.
Scan ScanNumber(std::string_view text, size_t pos, bool allowPlus, bool allowMinus) {
    Scan s;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos < text.size() &&
        ((text[pos] == '+' && allowPlus) || (text[pos] == '-' && allowMinus))) {
        s.negative = text[pos] == '-';
        ++pos;
    }
    while (pos < text.size() && IsDigit(text[pos])) {
        s.anyDigit = true;
        // Past 2^32 - 1 the sum stops growing, so a long text cannot wrap the 64-bit magnitude;
        // the digits are still consumed, which keeps `end` behind the last one.
        if (!s.overflow) {
            s.magnitude = s.magnitude * 10 + static_cast<uint64_t>(text[pos] - '0');
            if (s.magnitude > std::numeric_limits<uint32_t>::max())
                s.overflow = true;
        }
        ++pos;
    }
    s.end = pos;
    return s;
}

int32_t Saturate(const Scan& s) {
    constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
    if (s.negative) {
        // The negative side reaches one further: -2147483648 is kept as it is, -2147483649 clamps
        // to it.
        if (s.overflow || s.magnitude > kMaxPositive + 1)
            return std::numeric_limits<int32_t>::min();
        // Negated in 64 bits, because 2147483648 does not fit an int32_t before its sign is
        // applied.
        return static_cast<int32_t>(-static_cast<int64_t>(s.magnitude));
    }
    if (s.overflow || s.magnitude > kMaxPositive)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(s.magnitude);
}

}  // namespace

std::optional<uint32_t> ParseEditNumber(std::string_view text, bool isSigned) {
    // A "+" is refused in both modes, so "+5" has no digit at the scan position and reads as
    // nothing.
    Scan s = ScanNumber(text, 0, false, isSigned);
    if (!s.anyDigit || s.overflow)
        return std::nullopt;
    for (size_t pos = s.end; pos < text.size(); ++pos) {
        if (!IsBlank(text[pos]))
            return std::nullopt;
    }
    if (isSigned) {
        constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
        if (s.magnitude > kMaxPositive + (s.negative ? 1 : 0))
            return std::nullopt;
        int64_t v =
            s.negative ? -static_cast<int64_t>(s.magnitude) : static_cast<int64_t>(s.magnitude);
        // A negative value travels as its 32-bit pattern: -1 returns 4294967295, and a signed
        // caller casts it back.
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    return static_cast<uint32_t>(s.magnitude);
}

std::string FormatEditNumber(int32_t value) {
    return std::to_string(value);
}

std::optional<int32_t> ScanDecimal(std::string_view text) {
    Scan s = ScanNumber(text, 0, true, true);
    if (!s.anyDigit)
        return std::nullopt;
    return Saturate(s);
}

int32_t DecimalToInt(std::string_view text) {
    Scan s = ScanNumber(text, 0, true, true);
    return s.anyDigit ? Saturate(s) : 0;
}

}  // namespace utaba
