#include "toolkit/backup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "toolkit/atomic_file.h"
#include "toolkit/failure_reason.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// "YYYYMMDD-HHMMSS-mmm-" is 20 characters, the tag 8 more and its "-" one.
constexpr size_t kTimeLength = 19;
// 19 + 1 + 8 + 1 = 29: the time fills offsets 0 to 18, the tag 20 to 27, and the file name starts
// at 29.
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
    // Fixed widths with leading zeros, largest unit first, make the order of the names the order
    // of their times.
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
bool IsBackupName(const std::string& name) {
    // Asks for at least one character of file name, and makes sure that the fixed offsets below
    // exist.
    if (name.size() <= kPrefixLength)
        return false;
    const std::string_view v(name);
    // The eight characters of the tag are not checked, only the dashes around them.
    return IsDigits(v.substr(0, 8)) && v[8] == '-' && IsDigits(v.substr(9, 6)) && v[15] == '-' &&
           IsDigits(v.substr(16, 3)) && v[kTimeLength] == '-' && v[kPrefixLength - 1] == '-';
}

// The length of the file at `path`; 0 when it cannot be opened or read.
uint64_t LengthOf(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return 0;
    try {
        const uint64_t length = file.SeekToEnd();
        file.Close();
        return length;
    } catch (const FileError&) {
        return 0;
    }
}

}  // namespace

void PruneBackupCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes) {
    std::vector<std::string> names;
    for (std::string& name : ListFolder(folder)) {
        // Files of any other form are left alone, apart from the unfinished copies matched below:
        // a "~", a copy's name and the replacement suffix.
        if (IsBackupName(name))
            names.push_back(std::move(name));
        else if (name.size() > 1 && name[0] == '~' && IsBackupName(name.substr(1)) &&
                 name.ends_with(".utaba-tmp"))
            RemoveFile(JoinPath(folder, name));
    }
    // Newest first, so the limits below fall on the oldest copies.
    std::sort(names.begin(), names.end(), std::greater<>());
    uint64_t bytes = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = JoinPath(folder, names[i]);
        bytes += LengthOf(path);
        // The first copy stays even when it alone is over the limit. The sum also counts removed
        // copies, so once it passes maxBytes all older ones go too: with a limit of 100, sizes 40,
        // 50 and 30 add up to 40, 90 and 120, and the third is removed.
        if (i > 0 && (i >= maxCopies || bytes > maxBytes))
            RemoveFile(path);
    }
}

namespace {

// A name for a new copy whose time is later than that of every copy in `folder`, so that the
// order of the names is the order in which the copies were made, whatever files they copy and
// however quickly one follows another: the listing and the pruning go by it. A copy made within
// the millisecond of the newest one waits for the next. When the clock has gone back further
// than the wait allows, the copy takes the clock's time.
std::string NewCopyPath(const std::string& folder, const std::string& sourcePath) {
    const std::string tail = "-" + BackupSourceTag(sourcePath) + "-" + FileNameOf(sourcePath);
    std::string newest;
    for (const std::string& name : ListFolder(folder)) {
        if (IsBackupName(name))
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
    if (!IsBackupName(copyName))
        return std::nullopt;
    return copyName.substr(kPrefixLength);
}

std::string BackupSourceTag(const std::string& sourcePath) {
    // FNV-1a over the path's bytes: short, stable across runs and systems.
    uint32_t hash = 2166136261u;
    // Read as unsigned char, so that bytes from 0x80 up, as in UTF-8 names, are not sign-extended;
    // the product wraps at 32 bits by design of the hash.
    for (unsigned char c : sourcePath) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    // Padded to eight digits, because the offsets in a copy's name rely on that width.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

std::optional<std::string> KeepBackupCopy(CFile& source, const std::string& sourcePath,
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
    PruneBackupCopies(folder, kMaxBackupCopies, kMaxBackupBytes);
    return path;
}

std::optional<std::string> KeepBackupCopy(const std::string& sourcePath,
                                          const std::string& folder) {
    CFile source;
    if (!source.Open(sourcePath, CFile::Mode::Read))
        return std::nullopt;
    // Unlike the overload for an open file, this one also turns a read error of the source into
    // "no copy".
    try {
        auto copy = KeepBackupCopy(source, sourcePath, folder);
        source.Close();
        return copy;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::vector<BackupCopy> ListBackupCopies(const std::string& folder, const std::string& sourcePath) {
    std::vector<BackupCopy> copies;
    // The result is dropped, so a folder that cannot be read looks like one without copies.
    ReadBackupCopies(folder, sourcePath, copies);
    return copies;
}

bool ReadBackupCopies(const std::string& folder, const std::string& sourcePath,
                      std::vector<BackupCopy>& copies) {
    const std::string tag = sourcePath.empty() ? "" : BackupSourceTag(sourcePath);
    copies.clear();
    // Cleared first, so that a reason found after ListFolder comes from this listing and not from
    // an earlier call.
    ClearFailureReason();
    const std::vector<std::string> names = ListFolder(folder);
    // An empty list alone is no failure, and neither is a folder that does not exist yet; both
    // give true with no copies.
    if (names.empty() && !LastFailureReason().empty() && KindOfPath(folder) != PathKind::Missing)
        return false;
    for (const std::string& name : names) {
        // An empty tag, from an empty source path, lets the copies of all sources through.
        if (!IsBackupName(name) || (!tag.empty() && name.compare(kTimeLength + 1, 8, tag) != 0))
            continue;
        BackupCopy copy;
        copy.path = JoinPath(folder, name);
        // Has a value here, since the name passed IsBackupName above.
        copy.fileName = *CopiedFileName(name);
        // Cuts "YYYYMMDD-HHMMSS-mmm" into "YYYY-MM-DD HH:MM:SS.mmm".
        copy.time = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " +
                    name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + "." +
                    name.substr(16, 3);
        copies.push_back(std::move(copy));
    }
    // The paths share one folder, so comparing them compares the times first and puts the newest
    // at the front.
    std::sort(copies.begin(), copies.end(),
              [](const BackupCopy& a, const BackupCopy& b) { return a.path > b.path; });
    return true;
}

}  // namespace utaba
