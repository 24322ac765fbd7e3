// The settings file store: a private-profile (INI) text file read and written key by key.
// A missing file, section or key gives the caller's default; section and key names compare
// without regard to ASCII case; blanks around names and values are trimmed and one pair of
// outer quotes is removed from a value. A write replaces the one key, keeps every other line as
// it was, creates file, section and key as needed, and replaces the file as a whole (a new file
// beside the old one, renamed into place), so a failed write never leaves half a file. Several
// keys are written in one such replacement by WriteProfileStrings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace utaba {

// Bytes of the buffer through which a text is read: a value whose code page 932 form is longer
// arrives cut to kProfileBufferSize - 1 bytes of that form, on a character boundary.
constexpr size_t kProfileBufferSize = 260;

// The text of `key` in `section`, or `def` when there is none; at most 259 bytes in code page
// 932.
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def, const std::string& path);

// The value of `key` read as a decimal whole number (a sign, then digits up to the first other
// character; the value wraps to 32 bits); `def` when the key is missing or its value empty.
int32_t GetProfileInt(const std::string& section, const std::string& key, int32_t def,
                      const std::string& path);

// Writes `value` under `key` in `section`. Returns false when the file could not be written, or
// when `value` holds a CR or LF (which would end the line and start keys of its own); the old
// file is then unchanged. A write that changes nothing leaves the file untouched.
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path);

// One value for WriteProfileStrings.
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Writes every entry as WriteProfileString would, all in one replacement of the file: after a
// failure, a kill or a pulled card the file holds every old value or every new one, never some
// of each. Returns false, with the old file unchanged, when it could not be written or any
// value holds a CR or LF. Entries that change nothing leave the file untouched.
bool WriteProfileStrings(std::span<const ProfileEntry> entries, const std::string& path);

// True when `value` may be written as one line of the settings file: it holds no CR and no LF.
bool IsWritableProfileValue(const std::string& value);

namespace detail {
// The system's side of the store: the value of `key` in `section` as the file holds it
// (trimmed, unquoted, not cut), or nothing when file, section or key is missing.
std::optional<std::string> ReadProfileValue(const std::string& section, const std::string& key,
                                            const std::string& path);
}  // namespace detail

}  // namespace utaba
