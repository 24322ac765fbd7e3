// The settings file store on POSIX, written to behave as the system's private-profile functions
// do where callers can tell. The file is read whole for every call, as those functions do, so a
// change made by another program is seen at the next read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"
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

// The bytes of the open file `fd`, a regular file, or nothing when it is none or a read fails.
// Up to the length that fstat gives (a file of length 0 is read to its end), so that a file
// read whole needs no read to hear its end.
std::optional<std::string> ReadRegularFile(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (detail::CheckFileStep(FileStep::Read, path))
        return std::nullopt;
    const auto length = static_cast<size_t>(st.st_size);
    std::string content(length > 0 ? length : 8192, '\0');
    size_t done = 0;
    for (;;) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        if (done == length)
            break;
        if (done == content.size())
            content.resize(content.size() * 2);
    }
    content.resize(done);
    detail::NoteFileRead(path, done);
    return content;
}

// Read by plain calls, and without the exclusive lock that the file class takes: the store
// replaces the file by a rename and never writes it in place, so a reader sees the old file or
// the new one whole, and one reader leaves another nothing to wait for.
FileContent ReadAll(const std::string& path) {
    // Only a file that is really not there may be written anew; any other failure to open it
    // leaves it alone, so that its other keys are never lost.
    const auto notOpened = [&path](FileErrorKind kind) {
        std::error_code ec;
        const bool missing =
            kind == FileErrorKind::FileNotFound && !std::filesystem::exists(path, ec) && !ec;
        return FileContent{std::nullopt, missing};
    };
    if (auto fault = detail::CheckFileStep(FileStep::Open, path))
        return notOpened(*fault);
    // O_NONBLOCK: a FIFO opens at once, to be refused as no regular file, instead of waiting
    // for a writer; a regular file reads the same with it set.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return notOpened(FileErrorKindFromErrno(errno));
    std::optional<std::string> content;
    try {
        content = ReadRegularFile(fd, path);
    } catch (const std::bad_alloc&) {
    }
    // A close that fails is a failed read, as with any file.
    const bool closeFailed = detail::CheckFileStep(FileStep::Close, path).has_value();
    if ((::close(fd) != 0 && errno != EINTR) || closeFailed || !content)
        return {};
    return {std::move(content), false};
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
