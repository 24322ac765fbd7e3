// The text of a settings file, read and edited in memory: the format behind the settings file
// store (toolkit/settings_store.h), apart from any file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utaba {

// The value of `key` in the first section named `section` (names compare without ASCII case,
// blanks around them ignored), trimmed of blanks and of one pair of outer quotes; nothing when
// the section or the key is missing.
std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key);

// A value read as a decimal whole number: a sign, then digits up to the first other character,
// wrapping to 32 bits; 0 without digits.
int32_t ProfileValueToInt(std::string_view value);

// `content` with `key` in `section` set to `value`: the key's line is replaced, or a new line
// is added after the section's last line that is not blank, or a new section is added at the
// end. Every other line stays as it was; new lines take the file's line ends (CR LF when it has
// none yet).
std::string SetProfileValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value);

// `text` without the blanks (spaces and tabs) at its ends.
std::string_view TrimProfileBlanks(std::string_view text);

}  // namespace utaba
