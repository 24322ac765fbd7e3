// How numbers are read from and written to the text of an edit control, the same on every
// front end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utaba {

// Reads the text of an edit as a whole number, as the system's dialog-item reading does:
// leading and trailing blanks are allowed, a "-" only when `isSigned`, then decimal digits and
// nothing else. A text that is not such a number, or whose value does not fit (a signed
// 32-bit value, or an unsigned one), reads as nothing; callers treat that as 0.
std::optional<uint32_t> ParseEditNumber(std::string_view text, bool isSigned);

// The text that an edit shows for `value`: decimal, with "-" when negative.
std::string FormatEditNumber(int32_t value);

// Reads a number as one formatted scan of a "%d" value does: leading white space is skipped, a
// sign is accepted, digits are read up to the first other character and the rest is ignored.
// Nothing when no digit follows. A value outside the signed 32-bit range saturates.
std::optional<int32_t> ScanDecimal(std::string_view text);

// A standard decimal conversion (leading white space, a sign, digits up to the first other
// character); 0 when there are no digits. Saturates at the signed 32-bit range.
int32_t DecimalToInt(std::string_view text);

}  // namespace utaba
