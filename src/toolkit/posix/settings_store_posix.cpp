// The settings file store on POSIX, written to behave as the system's private-profile functions
// do where callers can tell. The file is read whole for every call, as those functions do, so a
// change made by another program is seen at the next read.
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/settings_store.h"
#include "toolkit/settings_store_text.h"

namespace utaba {
namespace {

// The whole file, whatever its size: a write keeps every line, so a file that cannot be read
// whole is not written at all. `missing` tells apart a file that does not exist (nothing to keep)
// from one that exists but cannot be read (which a write must not replace).
struct FileContent {
    std::optional<std::string> text;
    bool missing = false;
};

FileContent ReadAll(const std::string& path) {
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened) {
        // Only a file that is really not there may be written anew; any other failure to open
        // it leaves it alone, so that its other keys are never lost.
        std::error_code ec;
        const bool missing =
            opened.kind == FileErrorKind::FileNotFound && !std::filesystem::exists(path, ec) && !ec;
        return {std::nullopt, missing};
    }
    try {
        std::string content;
        char buf[8192];
        // A Read that returns fewer bytes than asked for has met the end of the file: no
        // further read is made to hear it again.
        for (size_t n = sizeof buf; n == sizeof buf;) {
            n = file.Read(buf, sizeof buf);
            content.append(buf, n);
        }
        file.Close();
        return {std::move(content), false};
    } catch (const FileError&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool WriteWhole(const std::string& path, const std::string& content) {
    try {
        return static_cast<bool>(ReplaceFileContents(
            path, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size())));
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace

namespace detail {

std::optional<std::string> ReadProfileValue(const std::string& section, const std::string& key,
                                            const std::string& path) {
    auto content = ReadAll(path).text;
    if (!content)
        return std::nullopt;
    return FindProfileValue(*content, section, key);
}

}  // namespace detail

bool WriteProfileStrings(std::span<const ProfileEntry> entries, const std::string& path) {
    for (const ProfileEntry& entry : entries) {
        if (!IsWritableProfileValue(entry.value))
            return false;
    }
    FileContent old = ReadAll(path);
    if (!old.text && !old.missing)
        return false;  // never replace a file that could not be read
    std::string content = old.text.value_or(std::string());
    for (const ProfileEntry& entry : entries)
        content = SetProfileValue(content, entry.section, entry.key, entry.value);
    if (old.text && content == *old.text)
        return true;  // nothing changes: the file is not touched
    return WriteWhole(path, content);
}

}  // namespace utaba
