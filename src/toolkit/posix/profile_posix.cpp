// The settings file store on POSIX, written to behave as the system's private-profile functions
// do where callers can tell. The file is read whole for every call, as those functions do, so a
// change made by another program is seen at the next read.
#include <unistd.h>

#include <optional>
#include <string_view>

#include "toolkit/file.h"
#include "toolkit/profile.h"
#include "toolkit/profile_text.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// A settings file holds a few lines; anything larger than this is not ours and reads as empty
// beyond the limit rather than exhausting memory.
constexpr size_t kMaxProfileBytes = 16 * 1024 * 1024;

// The whole file. `missing` tells apart a file that does not exist (nothing to keep) from one
// that exists but cannot be read (which a write must not replace).
struct FileContent {
    std::optional<std::string> text;
    bool missing = false;
};

FileContent ReadAll(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read)) {
        return {std::nullopt, file.LastOpenError() == FileErrorKind::FileNotFound};
    }
    try {
        std::string content;
        char buf[8192];
        while (content.size() < kMaxProfileBytes) {
            size_t n = file.Read(buf, sizeof buf);
            if (n == 0)
                break;
            content.append(buf, n);
        }
        file.Close();
        return {content, false};
    } catch (const FileError&) {
        return {};
    }
}

std::optional<std::string> FindValue(const std::string& section, const std::string& key,
                                     const std::string& path) {
    auto content = ReadAll(path).text;
    if (!content)
        return std::nullopt;
    return FindProfileValue(*content, section, key);
}

bool WriteWhole(const std::string& path, const std::string& content) {
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    try {
        CFile file;
        if (!file.Open(temp, CFile::Mode::Create))
            return false;
        file.Write(content.data(), content.size());
        file.Close();
    } catch (const FileError&) {
        RemoveFile(temp);
        return false;
    }
    if (!RenameFile(temp, path)) {
        RemoveFile(temp);
        return false;
    }
    return true;
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def, const std::string& path) {
    auto value = FindValue(section, key, path);
    std::string_view text = value ? std::string_view(*value) : TrimProfileBlanks(def);
    return std::string(CutToBytes(text, kProfileBufferSize - 1));
}

int32_t GetProfileInt(const std::string& section, const std::string& key, int32_t def,
                      const std::string& path) {
    auto value = FindValue(section, key, path);
    if (!value || value->empty())
        return def;
    return ProfileValueToInt(*value);
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path) {
    FileContent old = ReadAll(path);
    if (!old.text && !old.missing)
        return false;  // never replace a file that could not be read
    return WriteWhole(path, SetProfileValue(old.text.value_or(std::string()), section, key, value));
}

}  // namespace utaba
