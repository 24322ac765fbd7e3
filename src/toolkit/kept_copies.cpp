#include "toolkit/kept_copies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "toolkit/atomic_file.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// "YYYYMMDD-HHMMSS-mmm-" is 20 characters, the tag 8 more and its "-" one.
constexpr size_t kTimeLength = 19;
constexpr size_t kPrefixLength = kTimeLength + 1 + 8 + 1;

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `name` has the form of a kept copy.
bool IsKeptCopyName(const std::string& name) {
    if (name.size() <= kPrefixLength)
        return false;
    const std::string_view v(name);
    return IsDigits(v.substr(0, 8)) && v[8] == '-' && IsDigits(v.substr(9, 6)) && v[15] == '-' &&
           IsDigits(v.substr(16, 3)) && v[kTimeLength] == '-' && v[kPrefixLength - 1] == '-';
}

// The lengths of the files in one folder; 0 for one that is not a regular file or cannot be
// looked at.
class LengthsIn {
  public:
#ifndef _WIN32
    // One stat a copy, relative to the folder opened once: opening each copy to measure it cost
    // six calls a copy.
    explicit LengthsIn(const std::string& folder)
        : folder_(folder),
          fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~LengthsIn() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    uint64_t Of(const std::string& name) const {
        struct stat st {};
        const int r = fd_ >= 0 ? ::fstatat(fd_, name.c_str(), &st, 0)
                               : ::stat(JoinPath(folder_, name).c_str(), &st);
        return r == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    }
#else
    explicit LengthsIn(const std::string& folder) : folder_(folder) {}
    uint64_t Of(const std::string& name) const {
        CFile file;
        if (!file.Open(JoinPath(folder_, name), CFile::Mode::Read))
            return 0;
        try {
            const uint64_t length = file.SeekToEnd();
            file.Close();
            return length;
        } catch (const FileError&) {
            return 0;
        }
    }
#endif
    LengthsIn(const LengthsIn&) = delete;
    LengthsIn& operator=(const LengthsIn&) = delete;

  private:
    std::string folder_;
#ifndef _WIN32
    int fd_;
#endif
};

}  // namespace

void PruneKeptCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes) {
    std::vector<std::string> names;
    for (std::string& name : ListFolder(folder)) {
        if (IsKeptCopyName(name))
            names.push_back(std::move(name));
        else if (name.size() > 1 && name[0] == '~' && IsKeptCopyName(name.substr(1)) &&
                 name.ends_with(".utaba-tmp"))
            RemoveFile(JoinPath(folder, name));
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    // A copy past the count, or past the bytes once they are over, goes whatever its length:
    // only the copies that may stay are measured.
    const LengthsIn lengths(folder);
    uint64_t bytes = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < maxCopies && bytes <= maxBytes)
            bytes += lengths.Of(names[i]);
        if (i > 0 && (i >= maxCopies || bytes > maxBytes))
            RemoveFile(JoinPath(folder, names[i]));
    }
}

namespace {

// A name for a new copy whose time is later than that of every copy in `folder`, so that the
// order of the names is the order in which the copies were made, whatever files they copy and
// however quickly one follows another: the listing and the pruning go by it. A copy made within
// the millisecond of the newest one waits for the next. When the clock has gone back further
// than the wait allows, the copy takes the clock's time.
std::string NewCopyPath(const std::string& folder, const std::string& sourcePath) {
    const std::string tail = "-" + KeptCopySourceTag(sourcePath) + "-" + FileNameOf(sourcePath);
    std::string newest;
    for (const std::string& name : ListFolder(folder)) {
        if (IsKeptCopyName(name))
            newest = std::max(newest, name.substr(0, kTimeLength));
    }
    std::string stamp = TimeStamp();
    for (int n = 0; stamp <= newest && n < 100; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stamp = TimeStamp();
    }
    std::string path = JoinPath(folder, stamp + tail);
    for (int n = 0; KindOfPath(path) != PathKind::Missing && n < 100; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        path = JoinPath(folder, TimeStamp() + tail);
    }
    return path;
}

}  // namespace

std::optional<std::string> CopiedFileName(const std::string& copyName) {
    if (!IsKeptCopyName(copyName))
        return std::nullopt;
    return copyName.substr(kPrefixLength);
}

std::string KeptCopySourceTag(const std::string& sourcePath) {
    // FNV-1a over the path's bytes: short, stable across runs and systems.
    uint32_t hash = 2166136261u;
    for (unsigned char c : sourcePath) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

std::optional<std::string> KeepCopy(CFile& source, const std::string& sourcePath,
                                    const std::string& folder) {
    try {
        if (!MakeFolder(folder))
            return std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;  // a folder whose entry cannot be flushed keeps no copy
    }
    const std::string path = NewCopyPath(folder, sourcePath);
    CReplacement copy;
    if (!copy.Begin(path))
        return std::nullopt;
    source.Seek(0);
    try {
        copy.File().CopyFrom(source);
        source.Seek(0);
        // A kept copy lies beside the program, not on the card: it is not read back.
        if (!copy.Commit())
            return std::nullopt;
    } catch (const FileError& e) {
        source.Seek(0);
        // A failure of the card's file is the command's error; one of the copy only means that
        // no copy is kept.
        if (e.path == source.Path())
            throw;
        return std::nullopt;
    }
    PruneKeptCopies(folder, kMaxKeptCopies, kMaxKeptCopyBytes);
    return path;
}

std::optional<std::string> KeepCopy(const std::string& sourcePath, const std::string& folder) {
    CFile source;
    if (!source.Open(sourcePath, CFile::Mode::Read))
        return std::nullopt;
    try {
        auto copy = KeepCopy(source, sourcePath, folder);
        source.Close();
        return copy;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::vector<KeptCopy> KeptCopiesOf(const std::string& folder, const std::string& sourcePath) {
    std::vector<KeptCopy> copies;
    ReadKeptCopies(folder, sourcePath, copies);
    return copies;
}

FileResult ReadKeptCopies(const std::string& folder, const std::string& sourcePath,
                          std::vector<KeptCopy>& copies) {
    const std::string tag = sourcePath.empty() ? "" : KeptCopySourceTag(sourcePath);
    copies.clear();
    std::string failure;
    const std::vector<std::string> names = ListFolder(folder, &failure);
    if (names.empty() && !failure.empty() && KindOfPath(folder) != PathKind::Missing)
        return FileFailed(FileErrorKind::Generic, failure);
    for (const std::string& name : names) {
        if (!IsKeptCopyName(name) || (!tag.empty() && name.compare(kTimeLength + 1, 8, tag) != 0))
            continue;
        KeptCopy copy;
        copy.path = JoinPath(folder, name);
        copy.fileName = *CopiedFileName(name);
        copy.time = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " +
                    name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + "." +
                    name.substr(16, 3);
        copies.push_back(std::move(copy));
    }
    std::sort(copies.begin(), copies.end(),
              [](const KeptCopy& a, const KeptCopy& b) { return a.path > b.path; });
    return {};
}

}  // namespace utaba
