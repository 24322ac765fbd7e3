// The settings file store on Windows, through the system's private-profile functions.
//
// Where these functions and our POSIX store differ, this side makes them agree or the
// difference is listed here:
// - Defaults: the system trims only trailing blanks from a default; the store promises both
//   sides trimmed, so the default is trimmed before it is passed.
// - Integers: GetPrivateProfileIntW also reads "0x10", "0o17" and "0b101" and saturates some
//   overflows; the settings file holds decimal numbers only, so the value is read as text and
//   converted here exactly as on POSIX (decimal, wrapping to 32 bits).
// - The 259-byte cut: the system cuts at 259 UTF-16 units; the store promises 259 bytes of
//   code page 932, so the value is read whole and cut here on a character boundary.
// - Safe write: the system rewrites the file in place. Here it edits a copy beside the file,
//   which is flushed and then replaces the file in one rename (CReplacement), so a failure
//   never leaves half a file. A value with a line break is refused, as on POSIX.
// Differences that remain, because they are the system's own way and no caller can tell:
// - The file's encoding: a file without a byte-order mark is read and written in the ANSI code
//   page (932), so Japanese values are stored as code page 932 bytes, where the POSIX store
//   keeps UTF-8. A character outside code page 932 is stored as "?".
// - The bytes of a write: the system may rewrite other lines (blanks around "=" dropped, blank
//   lines dropped, LF line ends turned into CR LF) and drops blanks around a written value,
//   where the POSIX store leaves every other line as it was. What a read gives back is the same.
// - Names compare without regard to case for every letter the system folds, not only ASCII.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"
#include "toolkit/settings_store.h"
#include "toolkit/settings_store_text.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {
namespace {

// The file steps that the system's functions take inside one call, offered to the file seam
// in the order the POSIX store takes them, so a test fails them alike on both sides.
bool SeamAllows(std::initializer_list<FileStep> steps, const std::string& path) {
    for (FileStep step : steps) {
        if (detail::CheckFileStep(step, path))
            return false;
    }
    return true;
}

// The value of `key`, or nothing when file, section or key is missing. A missing key is told
// from an empty value by two reads with different defaults.
std::optional<std::string> SystemReadValue(const std::string& section, const std::string& key,
                                           const std::string& path) {
    const std::wstring s = win32::Widen(section);
    const std::wstring k = win32::Widen(key);
    const std::wstring p = win32::Widen(path);
    std::vector<wchar_t> buf(1024);
    auto read = [&](const wchar_t* def) {
        for (;;) {
            DWORD n = ::GetPrivateProfileStringW(s.c_str(), k.c_str(), def, buf.data(),
                                                 static_cast<DWORD>(buf.size()), p.c_str());
            // n == size - 1 means the value may have been cut: read again with more room.
            if (n + 1 < buf.size() || buf.size() >= (1u << 20))
                return std::wstring(buf.data(), n);
            buf.resize(buf.size() * 4);
        }
    };
    std::wstring value = read(L"\x1");
    if (value == L"\x1" && read(L"") != L"\x1")
        return std::nullopt;
    return win32::Narrow(value);
}

}  // namespace

namespace detail {

// Through the file seam, which sees the steps of one read of the file.
std::optional<std::string> ReadProfileValue(const std::string& section, const std::string& key,
                                            const std::string& path) {
    if (!SeamAllows({FileStep::Open, FileStep::Read, FileStep::Close}, path))
        return std::nullopt;
    return SystemReadValue(section, key, path);
}

}  // namespace detail

// The system's functions write one key a call, each rewriting the file: here they all write
// into one copy beside the file, which then replaces it in one rename.
bool WriteProfileStrings(std::span<const ProfileEntry> entries, const std::string& path) {
    for (const ProfileEntry& entry : entries) {
        if (!IsWritableProfileValue(entry.value))
            return false;
    }
    const std::wstring target = win32::Widen(path);
    const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists && !SeamAllows({FileStep::Open, FileStep::Read, FileStep::Close}, path))
        return false;
    // A write that changes nothing leaves the file alone. The system drops blanks around a
    // written value, so that is what a read would give back.
    if (exists) {
        bool same = true;
        for (const ProfileEntry& entry : entries) {
            auto old = SystemReadValue(entry.section, entry.key, path);
            same = same && old && *old == TrimProfileBlanks(entry.value);
        }
        if (same)
            return true;
    }
    try {
        CReplacement replacement;
        if (!replacement.Begin(path))
            return false;
        if (!SeamAllows({FileStep::Write}, replacement.NewPath()))
            return false;
        const std::wstring temp = win32::Widen(replacement.NewPath());
        // The copy keeps the file's encoding and every line; a missing file starts empty.
        replacement.File().Close();
        if (exists && !::CopyFileW(target.c_str(), temp.c_str(), FALSE))
            return false;
        for (const ProfileEntry& entry : entries) {
            if (!::WritePrivateProfileStringW(win32::Widen(entry.section).c_str(),
                                              win32::Widen(entry.key).c_str(),
                                              win32::Widen(entry.value).c_str(), temp.c_str()))
                return false;
        }
        // The system keeps a written file in a cache; this writes it out before the flush.
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, temp.c_str());
        return static_cast<bool>(replacement.Commit());
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace utaba
