#include "toolkit/kept_copies.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "toolkit/atomic_file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// "YYYYMMDD-HHMMSS-mmm" is 19 characters; a "Z" after it marks the time as UTC. The tag of
// 8 hex digits follows after a "-", then "-" and the file's name, or ".from" for a note.
constexpr size_t kLocalTimeLength = 19;
constexpr size_t kTagLength = 8;
constexpr std::string_view kNoteSuffix = ".from";
constexpr std::string_view kNewFileSuffix = ".utaba-tmp";

// The fields of a name's time.
struct TimeFields {
    int year, month, day, hour, minute, second, millis;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t UtcMillis(const TimeFields& t) {
    const int64_t days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millis;
}

// A time of the old names, in the local time of this system, as UTC; in the hour that summer
// time repeats, the system's own choice of the two.
int64_t LocalMillis(const TimeFields& t) {
    std::tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1))
        return UtcMillis(t);
    return static_cast<int64_t>(seconds) * 1000 + t.millis;
}

// `millis` since 1970 as UTC, put into `format` (year, month, day, hour, minute, second,
// millisecond, in that order).
std::string UtcText(int64_t millis, const char* format) {
    const int64_t ms = ((millis % 1000) + 1000) % 1000;
    const auto seconds = static_cast<std::time_t>((millis - ms) / 1000);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[64];
    std::snprintf(text, sizeof text, format, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return text;
}

// "20261222-071502-123Z" for `millis` since 1970, in UTC.
std::string TimeStamp(int64_t millis) {
    return UtcText(millis, "%04d%02d%02d-%02d%02d%02d-%03dZ");
}

// "2026-12-22 07:15:02.123 UTC" for `millis` since 1970 in UTC.
std::string TimeText(int64_t millis) {
    return UtcText(millis, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC");
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHex(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// What a name of the folder of kept copies says.
struct CopyName {
    bool utc = false;      // named by UTC (else by local time, the old naming)
    int64_t madeAt = 0;    // milliseconds since 1970 in UTC
    std::string tag;       // of the place (UTC names) or of the full path (old names)
    std::string fileName;  // the copied file's name; empty for a note
    bool note = false;
};

// The time and tag at the start of `name`, and the length of that part ("…-1a2b3c4d").
std::optional<CopyName> ReadPrefix(std::string_view name, size_t& length) {
    if (name.size() < kLocalTimeLength + 1 + kTagLength)
        return std::nullopt;
    if (!IsDigits(name.substr(0, 8)) || name[8] != '-' || !IsDigits(name.substr(9, 6)) ||
        name[15] != '-' || !IsDigits(name.substr(16, 3)))
        return std::nullopt;
    CopyName b;
    size_t at = kLocalTimeLength;
    b.utc = name[at] == 'Z';
    if (b.utc)
        ++at;
    if (name.size() < at + 1 + kTagLength || name[at] != '-' ||
        !IsHex(name.substr(at + 1, kTagLength)))
        return std::nullopt;
    b.tag = std::string(name.substr(at + 1, kTagLength));
    const TimeFields t{Number(name.substr(0, 4)),  Number(name.substr(4, 2)),
                       Number(name.substr(6, 2)),  Number(name.substr(9, 2)),
                       Number(name.substr(11, 2)), Number(name.substr(13, 2)),
                       Number(name.substr(16, 3))};
    b.madeAt = b.utc ? UtcMillis(t) : LocalMillis(t);
    length = at + 1 + kTagLength;
    return b;
}

// A kept copy's name or a note's; nothing for any other name.
std::optional<CopyName> ReadCopyName(std::string_view name) {
    size_t length = 0;
    std::optional<CopyName> b = ReadPrefix(name, length);
    if (!b)
        return std::nullopt;
    const std::string_view rest = name.substr(length);
    if (b->utc && rest == kNoteSuffix) {
        b->note = true;
        return b;
    }
    if (rest.size() < 2 || rest[0] != '-')
        return std::nullopt;
    b->fileName = std::string(rest.substr(1));
    return b;
}

// The note's name for the copy named `copyName` (a copy of the UTC naming).
std::string NoteNameFor(const std::string& copyName) {
    size_t length = 0;
    ReadPrefix(copyName, length);
    return copyName.substr(0, length) + std::string(kNoteSuffix);
}

// A new file that a killed run left while it made a copy or its note: "~" + the copy's or the
// note's name + the replacement's own suffix.
bool IsUnfinishedNewFile(const std::string& name) {
    if (name.size() < 2 || name[0] != '~' || !name.ends_with(kNewFileSuffix))
        return false;
    size_t length = 0;
    return ReadPrefix(std::string_view(name).substr(1), length).has_value();
}

// The length of the file at `path`; nothing when it cannot be opened or read, with `why` set.
std::optional<uint64_t> LengthOf(const std::string& path, std::string* why = nullptr) {
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened) {
        if (why)
            *why = opened.reason;
        return std::nullopt;
    }
    try {
        const uint64_t length = file.SeekToEnd();
        file.Close();
        return length;
    } catch (const FileError& e) {
        if (why)
            *why = e.reason;
        return std::nullopt;
    }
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

// The text of the note at `path`: the full path of the file its copy was made of. Empty when it
// is not there or is not one line; `error` is set when it is there but cannot be read.
std::string ReadNote(const std::string& path, std::string& error) {
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened) {
        if (opened.kind != FileErrorKind::FileNotFound)
            error = path + ": " + opened.reason;
        return {};
    }
    try {
        std::string text(64 * 1024, '\0');
        text.resize(file.Read(text.data(), text.size()));
        file.Close();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text.find('\n') == std::string::npos ? text : std::string();
    } catch (const FileError& e) {
        error = path + ": " + e.reason;
        return {};
    }
}

// FNV-1a over the bytes of `text`: short, stable across runs and systems.
std::string Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char out[9];
    std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(hash));
    return out;
}

// A kept copy in the folder, for ordering.
struct Named {
    std::string name;
    CopyName parts;
};

// Newest first: by the time the copy was made, then by name.
void SortNewestFirst(std::vector<Named>& copies) {
    std::sort(copies.begin(), copies.end(), [](const Named& a, const Named& b) {
        if (a.parts.madeAt != b.parts.madeAt)
            return a.parts.madeAt > b.parts.madeAt;
        return a.name > b.name;
    });
}

}  // namespace

void PruneKeptCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes) {
    std::vector<Named> copies;
    std::vector<std::string> notes;
    for (std::string& name : ListFolder(folder)) {
        if (std::optional<CopyName> parts = ReadCopyName(name)) {
            if (parts->note)
                notes.push_back(std::move(name));
            else
                copies.push_back({std::move(name), std::move(*parts)});
        } else if (IsUnfinishedNewFile(name)) {
            RemoveFile(JoinPath(folder, name));
        }
    }
    SortNewestFirst(copies);
    std::vector<std::string> keptNotes;
    // A copy past the count, or past the bytes once they are over, goes whatever its length:
    // only the copies that may stay are measured.
    const LengthsIn lengths(folder);
    uint64_t bytes = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (i < maxCopies && bytes <= maxBytes)
            bytes += lengths.Of(copies[i].name);
        if (i > 0 && (i >= maxCopies || bytes > maxBytes))
            RemoveFile(JoinPath(folder, copies[i].name));
        else if (copies[i].parts.utc)
            keptNotes.push_back(NoteNameFor(copies[i].name));
    }
    // A note goes with its copy; one whose copy was never made (a killed run) goes too.
    for (const std::string& note : notes) {
        if (std::find(keptNotes.begin(), keptNotes.end(), note) == keptNotes.end())
            RemoveFile(JoinPath(folder, note));
    }
}

namespace {

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A name for a new copy whose time is later than that of every copy and note in `folder`, so
// that the order of the times is the order in which the copies were made, whatever files they
// copy and however quickly one follows another: the listing and the pruning go by it. A copy
// made within the millisecond of the newest one waits for the next. When the clock has gone
// back further than the wait allows, the copy takes the clock's time. The folder is read with
// no call that opens a file (opendir, stat).
std::string NewCopyName(const std::string& folder, const std::string& sourcePath) {
    const std::string tail = "-" + KeptCopySourceTag(sourcePath) + "-" + FileNameOf(sourcePath);
    int64_t newest = INT64_MIN;
    for (const std::string& name : ListFolder(folder)) {
        if (const std::optional<CopyName> b = ReadCopyName(name))
            newest = std::max(newest, b->madeAt);
    }
    int64_t now = NowMillis();
    for (int n = 0; now <= newest && n < 100; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = NowMillis();
    }
    std::string name = TimeStamp(now) + tail;
    for (int n = 0;
         n < 100 && (KindOfPath(JoinPath(folder, name)) != PathKind::Missing ||
                     KindOfPath(JoinPath(folder, NoteNameFor(name))) != PathKind::Missing);
         ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        name = TimeStamp(NowMillis()) + tail;
    }
    return name;
}

}  // namespace

std::optional<std::string> CopiedFileName(const std::string& copyName) {
    std::optional<CopyName> b = ReadCopyName(copyName);
    if (!b || b->note)
        return std::nullopt;
    return b->fileName;
}

bool IsKeptCopyNoteName(const std::string& name) {
    if (const std::optional<CopyName> b = ReadCopyName(name))
        return b->note;
    size_t length = 0;
    return IsUnfinishedNewFile(name) && ReadPrefix(std::string_view(name).substr(1), length) &&
           name.compare(1 + length, kNoteSuffix.size() + 1, std::string(kNoteSuffix) + ".") == 0;
}

std::string PlaceOnCard(const std::string& path) {
    std::string below = path;
    const std::string root = VolumeRootOf(path);
    if (!root.empty() && root.size() <= path.size() &&
        EqualsNoCase(path.substr(0, root.size()), root))
        below = path.substr(root.size());
    // The last two names of what lies below the root.
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i <= below.size(); ++i) {
        if (i == below.size() || below[i] == '/' || below[i] == kPathSeparator) {
            if (i > start)
                names.push_back(below.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string place;
    for (size_t i = names.size() > 2 ? names.size() - 2 : 0; i < names.size(); ++i)
        place += (place.empty() ? "" : "/") + names[i];
    for (char& c : place) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return place;
}

std::string KeptCopySourceTag(const std::string& sourcePath) {
    return Fnv1a(PlaceOnCard(sourcePath));
}

std::optional<std::string> KeepCopy(CFile& source, const std::string& sourcePath,
                                    const std::string& folder) {
    try {
        if (!MakeFolder(folder))
            return std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;  // a folder whose entry cannot be flushed keeps no copy
    }
    const std::string name = NewCopyName(folder, sourcePath);
    const std::string path = JoinPath(folder, name);
    // The note first, so that a copy is never without it unless the note alone could not be
    // written (the copy then only lacks the path it was made of).
    const std::string notePath = JoinPath(folder, NoteNameFor(name));
    try {
        const std::string note = sourcePath + "\n";
        ReplaceFileContents(notePath, {reinterpret_cast<const uint8_t*>(note.data()), note.size()});
    } catch (const FileError&) {
    }
    CReplacement copy;
    if (!copy.Begin(path)) {
        RemoveFile(notePath);
        return std::nullopt;
    }
    source.Seek(0);
    try {
        copy.File().CopyFrom(source);
        source.Seek(0);
        // A kept copy lies beside the program, not on the card: it is not read back.
        if (!copy.Commit()) {
            RemoveFile(notePath);
            return std::nullopt;
        }
    } catch (const FileError& e) {
        source.Seek(0);
        RemoveFile(notePath);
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
    const std::string oldTag = sourcePath.empty() ? "" : Fnv1a(sourcePath);
    copies.clear();
    std::string failure;
    const std::vector<std::string> names = ListFolder(folder, &failure);
    if (names.empty() && !failure.empty() && KindOfPath(folder) != PathKind::Missing)
        return FileFailed(FileErrorKind::Generic, failure);
    std::vector<Named> found;
    for (const std::string& name : names) {
        std::optional<CopyName> b = ReadCopyName(name);
        if (!b || b->note)
            continue;
        if (!sourcePath.empty() && (b->tag != (b->utc ? tag : oldTag) ||
                                    !EqualsNoCase(b->fileName, FileNameOf(sourcePath))))
            continue;
        found.push_back({name, std::move(*b)});
    }
    SortNewestFirst(found);
    for (const Named& n : found) {
        KeptCopy copy;
        copy.path = JoinPath(folder, n.name);
        copy.fileName = n.parts.fileName;
        copy.madeAt = n.parts.madeAt;
        copy.time = TimeText(n.parts.madeAt);
        // A copy of the old naming matched the full path itself.
        copy.madeOf = n.parts.utc ? ReadNote(JoinPath(folder, NoteNameFor(n.name)), copy.readError)
                                  : sourcePath;
        std::string why;
        copy.size = LengthOf(copy.path, &why);
        if (!copy.size)
            copy.readError = copy.path + ": " + why;
        copies.push_back(std::move(copy));
    }
    return {};
}

}  // namespace utaba
