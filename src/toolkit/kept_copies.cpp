#include "toolkit/kept_copies.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>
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

// The times of the old names of one listing: mktime looks at the system's zone file on every
// call, one stat a name, so each minute of the local clock is turned into UTC once and the
// seconds added. Within one minute of the local clock the offset from UTC stays the same (the
// zones change it at whole minutes), and in the hour that summer time repeats the choice is
// the system's, as with a call for each name.
class LocalTimes {
  public:
    int64_t Millis(const TimeFields& t) {
        TimeFields minute = t;
        minute.second = 0;
        minute.millis = 0;
        const int64_t key = UtcMillis(minute);
        auto it = std::find_if(minutes_.begin(), minutes_.end(),
                               [key](const auto& m) { return m.first == key; });
        if (it == minutes_.end()) {
            minutes_.emplace_back(key, LocalMillis(minute));
            it = minutes_.end() - 1;
        }
        return it->second + t.second * 1000 + t.millis;
    }

  private:
    std::vector<std::pair<int64_t, int64_t>> minutes_;  // a minute's fields as UTC, its time
};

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

// The time and tag at the start of `name`, and the length of that part ("…-1a2b3c4d"). The
// times of old names through `local` when given (one listing's names), else by mktime.
std::optional<CopyName> ReadPrefix(std::string_view name, size_t& length,
                                   LocalTimes* local = nullptr) {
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
    b.madeAt = b.utc ? UtcMillis(t) : local ? local->Millis(t) : LocalMillis(t);
    length = at + 1 + kTagLength;
    return b;
}

// A kept copy's name or a note's; nothing for any other name.
std::optional<CopyName> ReadCopyName(std::string_view name, LocalTimes* local = nullptr) {
    size_t length = 0;
    std::optional<CopyName> b = ReadPrefix(name, length, local);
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
// looked at. The length of one file, given, is not looked at again.
class LengthsIn {
  public:
    LengthsIn(const std::string& folder, std::string knownName, uint64_t knownLength)
        : folder_(folder), knownName_(std::move(knownName)), knownLength_(knownLength) {}
#ifndef _WIN32
    ~LengthsIn() {
        if (fd_ >= 0)
            ::close(fd_);
    }
#endif
    uint64_t Of(const std::string& name) {
        if (!knownName_.empty() && name == knownName_)
            return knownLength_;
#ifndef _WIN32
        // One stat a copy, relative to the folder opened once (at the first that is looked at):
        // opening each copy to measure it cost six calls a copy.
        if (fd_ == -2)
            fd_ =
                ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        const int r = fd_ >= 0 ? ::fstatat(fd_, name.c_str(), &st, 0)
                               : ::stat(JoinPath(folder_, name).c_str(), &st);
        return r == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
#else
        return LengthOf(JoinPath(folder_, name)).value_or(0);
#endif
    }
    LengthsIn(const LengthsIn&) = delete;
    LengthsIn& operator=(const LengthsIn&) = delete;

  private:
    std::string folder_;
    std::string knownName_;
    uint64_t knownLength_;
#ifndef _WIN32
    int fd_ = -2;  // the folder; -2 before it is opened, -1 when it cannot be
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

// What one listing of the folder of kept copies holds: the copies, the notes, the new files
// that a killed run left, and the latest time of a copy or a note.
struct Listing {
    std::vector<Named> copies;
    std::vector<std::string> notes;
    std::vector<std::string> unfinished;
    int64_t newest = INT64_MIN;
};

Listing ReadListing(std::vector<std::string> names) {
    Listing listed;
    LocalTimes local;
    for (std::string& name : names) {
        if (std::optional<CopyName> parts = ReadCopyName(name, &local)) {
            listed.newest = std::max(listed.newest, parts->madeAt);
            if (parts->note)
                listed.notes.push_back(std::move(name));
            else
                listed.copies.push_back({std::move(name), std::move(*parts)});
        } else if (IsUnfinishedNewFile(name)) {
            listed.unfinished.push_back(std::move(name));
        }
    }
    return listed;
}

// PruneKeptCopies over what `listed` holds; the length of the copy named `knownName`, when
// given, is `knownLength`.
void Prune(const std::string& folder, Listing& listed, size_t maxCopies, uint64_t maxBytes,
           const std::string& knownName = {}, uint64_t knownLength = 0) {
    for (const std::string& name : listed.unfinished)
        RemoveFile(JoinPath(folder, name));
    std::vector<Named>& copies = listed.copies;
    SortNewestFirst(copies);
    std::vector<std::string> keptNotes;
    // A copy past the count, or past the bytes once they are over, goes whatever its length:
    // only the copies that may stay are measured.
    LengthsIn lengths(folder, knownName, knownLength);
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
    for (const std::string& note : listed.notes) {
        if (std::find(keptNotes.begin(), keptNotes.end(), note) == keptNotes.end())
            RemoveFile(JoinPath(folder, note));
    }
}

}  // namespace

void PruneKeptCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes) {
    Listing listed = ReadListing(ListFolder(folder));
    Prune(folder, listed, maxCopies, maxBytes);
}

namespace {

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A name for a new copy whose time is later than that of every copy and note in `listed`, so
// that the order of the times is the order in which the copies were made, whatever files they
// copy and however quickly one follows another: the listing and the pruning go by it. A copy
// made within the millisecond of the newest one waits for the next. When the clock has gone
// back further than the wait allows, the copy takes the clock's time, and a time whose copy or
// note is in the folder (as `listed` holds them) is passed over.
std::string NewCopyName(const Listing& listed, const std::string& sourcePath) {
    const std::string tail = "-" + KeptCopySourceTag(sourcePath) + "-" + FileNameOf(sourcePath);
    int64_t now = NowMillis();
    for (int n = 0; now <= listed.newest && n < 100; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = NowMillis();
    }
    const auto taken = [&](const std::string& name) {
        if (now > listed.newest)
            return false;  // later than every copy and note of the folder
        const std::string note = NoteNameFor(name);
        return std::find_if(listed.copies.begin(), listed.copies.end(),
                            [&](const Named& there) { return there.name == name; }) !=
                   listed.copies.end() ||
               std::find(listed.notes.begin(), listed.notes.end(), note) != listed.notes.end();
    };
    std::string name = TimeStamp(now) + tail;
    for (int n = 0; n < 100 && taken(name); ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = NowMillis();
        name = TimeStamp(now) + tail;
    }
    return name;
}

// Writes the note of the copy at `notePath` (the full path of `sourcePath`) to a new file and
// starts its flush, which Prepare ends; false when it could not be, with nothing of it left.
bool WriteNote(CReplacement& note, const std::string& notePath, const std::string& sourcePath) {
    if (!note.BeginNew(notePath))
        return false;
    try {
        const std::string text = sourcePath + "\n";
        note.File().Write(text.data(), text.size());
        note.File().StartFlush();
        return true;
    } catch (const FileError&) {
        note.Discard();
        return false;
    }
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
    // Only the last two names count: the root needs to be told only where it could cut into
    // them, so the walk up to it ends at the folder before them (a root above that cuts
    // nothing of them).
    size_t lastTwo = 0;  // where the last but one name of `path` starts; 0 for fewer names
    for (size_t i = path.size(), names = 0; i > 0 && names < 2; --i) {
        const bool separator = path[i - 1] == '/' || path[i - 1] == kPathSeparator;
        const bool nameStart =
            !separator && (i == 1 || path[i - 2] == '/' || path[i - 2] == kPathSeparator);
        if (nameStart && ++names == 2)
            lastTwo = i - 1;
    }
    std::string below = path;
    const std::string root = VolumeRootOf(path, lastTwo);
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
    // One listing of the folder gives the new copy's time and the copies to prune; a folder
    // that cannot be listed is made when it is missing.
    std::string failure;
    std::vector<std::string> names = ListFolder(folder, &failure);
    if (names.empty() && !failure.empty()) {
        try {
            if (!MakeFolder(folder))
                return std::nullopt;
        } catch (const FileError&) {
            return std::nullopt;  // a folder whose entry cannot be flushed keeps no copy
        }
    }
    Listing listed = ReadListing(std::move(names));
    const std::string name = NewCopyName(listed, sourcePath);
    const std::string path = JoinPath(folder, name);
    const std::string noteName = NoteNameFor(name);
    const std::string notePath = JoinPath(folder, noteName);
    // The note and the copy are written and flushed under new names, then the note takes its
    // name and the copy its, in that order, and one flush of the folder makes both renames
    // last. A crash leaves no half copy or half note under a final name, and a copy is never
    // without its note unless the note alone could not be written (the copy then only lacks
    // the path it was made of); a note without its copy, or a new file, goes at the next prune.
    // The note's flush is started before the copy's and ended after it: on a journalling file
    // system the copy's commit then carries the note too, and the note's own flush is left
    // with the device's cache alone. A kept copy and its note lie beside the program, not on
    // the card: they are not read back (the card's own files are).
    CReplacement note;
    bool noted = WriteNote(note, notePath, sourcePath);
    CReplacement copy;
    if (!copy.BeginNew(path))
        return std::nullopt;
    source.Seek(0);
    bool noteRenamed = false, renamed = false;
    uint64_t length = 0;
    try {
        length = copy.File().CopyFrom(source);
        source.Seek(0);
        (void)copy.Prepare();  // fails only by throwing: no read-back is set
        if (noted) {
            try {
                (void)note.Prepare();
                (void)note.CommitLeavingFolderUnflushed();
                noteRenamed = true;
            } catch (const FileError&) {
                noted = false;
            }
        }
        (void)copy.CommitLeavingFolderUnflushed();
        renamed = true;
        FlushFolder(folder, path);
    } catch (const FileError& e) {
        source.Seek(0);
        // A copy whose name may not last is not reported as kept: it goes, before its note.
        if (renamed)
            RemoveFile(path);
        if (noteRenamed)
            RemoveFile(notePath);
        // A failure of the card's file is the command's error; one of the copy only means that
        // no copy is kept.
        if (e.path == source.Path())
            throw;
        return std::nullopt;
    }
    listed.copies.push_back({name, *ReadCopyName(name)});
    if (noted)
        listed.notes.push_back(noteName);
    Prune(folder, listed, kMaxKeptCopies, kMaxKeptCopyBytes, name, length);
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
    LocalTimes local;
    for (const std::string& name : names) {
        std::optional<CopyName> b = ReadCopyName(name, &local);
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
