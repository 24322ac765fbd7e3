#include "commands/card_facts.h"

#include <algorithm>
#include <array>

#include "program/relocation.h"
#include "program/song_program.h"
#include "program/splice.h"
#include "program/walk.h"
#include "recognition/recognition_number.h"
#include "recognition/word_list.h"
#include "songdata/card_files.h"
#include "songdata/song_count.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Why a step failed: the reason it carries, else the text of its kind.
std::string ReasonOf(FileErrorKind kind, const std::string& reason) {
    return reason.empty() ? std::string(FileErrorKindText(kind)) : reason;
}

// Opens `path` for reading; when it cannot be opened, false with `problem` set.
bool OpenToInspect(CFile& file, const std::string& path, std::optional<OpenProblem>& problem) {
    const FileResult opened = file.Open(path, CFile::Mode::Read);
    if (opened)
        return true;
    problem = OpenProblem{opened.kind, ReasonOf(opened.kind, opened.reason)};
    return false;
}

bool IsMissing(const std::optional<OpenProblem>& problem) {
    return problem && problem->kind == FileErrorKind::FileNotFound;
}

// Runs `read`; a file error on the way becomes `error`, with the system's reason.
template <typename Read>
void ReadingInto(std::optional<std::string>& error, Read read) {
    try {
        read();
    } catch (const FileError& e) {
        error = ReasonOf(e.kind, e.reason);
    }
}

// Reads the first bytes of the open `file` into `bytes`, then closes it; the number read.
template <size_t N>
size_t ReadHeadAndClose(CFile& file, std::array<uint8_t, N>& bytes) {
    const size_t n = file.Read(bytes.data(), bytes.size());
    file.Close();
    return n;
}

SoundFacts InspectSound(const std::string& path) {
    SoundFacts s;
    s.name = FileNameOf(path);
    CFile file;
    std::optional<OpenProblem> problem;
    if (!OpenToInspect(file, path, problem)) {
        s.present = !IsMissing(problem);
        if (s.present)
            s.readError = problem->reason;
        return s;
    }
    s.present = true;
    ReadingInto(s.readError, [&] {
        std::array<uint8_t, kWavHeaderSize> head{};
        const size_t n = ReadHeadAndClose(file, head);
        // The first bytes of a RIFF/WAVE file: "RIFF", the chunk size, "WAVE".
        s.riffWave = n >= 12 && std::equal(head.begin(), head.begin() + 4, "RIFF") &&
                     std::equal(head.begin() + 8, head.begin() + 12, "WAVE");
        if (n == head.size())
            s.length = SoundLengthFromHeader(head);
    });
    return s;
}

// The record at `path`; when it cannot be opened and `failed` is given, that is set instead of
// the record's readError.
RecordFacts InspectRecord(const std::string& path, std::optional<OpenProblem>* failed = nullptr) {
    RecordFacts r;
    r.path = path;
    r.name = FileNameOf(path);
    CFile file;
    std::optional<OpenProblem> problem;
    if (!OpenToInspect(file, path, problem)) {
        r.readError = IsMissing(problem) ? "no such file" : problem->reason;
        if (failed)
            *failed = problem;
    } else {
        ReadingInto(r.readError, [&] {
            std::array<uint8_t, kSongSettingsSize> bytes{};
            if (ReadHeadAndClose(file, bytes) == bytes.size())
                r.settings = DecodeSongSettings(bytes);
        });
    }
    r.sound = InspectSound(SoundCopyPathFor(path, !EqualsNoCase(r.name, kSingleRecordName)));
    return r;
}

// The count file at `path`; with `numbers`, the records present are checked against it.
CountFacts InspectCount(const std::string& path, const std::optional<std::vector<int>>& numbers,
                        std::optional<OpenProblem>* failed = nullptr) {
    CountFacts c;
    CFile file;
    std::optional<OpenProblem> problem;
    if (!OpenToInspect(file, path, problem)) {
        c.readError = IsMissing(problem) ? "no such file" : problem->reason;
        if (failed)
            *failed = problem;
        return c;
    }
    size_t size = 0;
    ReadingInto(c.readError, [&] {
        // One byte more than a count file holds tells a longer file.
        std::array<uint8_t, 3> bytes{};
        size = ReadHeadAndClose(file, bytes);
        if (size >= 2)
            c.value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    });
    c.valid = !c.readError && c.value && size == 2 && IsSongCount(*c.value);
    if (!numbers)
        return c;
    const int count = c.value ? *c.value : 0;
    for (int n = 1; n <= count && n <= 99; ++n) {
        if (std::find(numbers->begin(), numbers->end(), n) == numbers->end())
            c.missing.push_back(n);
    }
    for (int n : *numbers) {
        if (n > count)
            c.surplus.push_back(n);
    }
    return c;
}

// A song program image of the program folder, scanned, with its name.
struct KnownProgram {
    std::string name;
    SongProgram program;
};

// The song programs of `folder` that can be read; one that is there but cannot be read goes
// into `errors` (a missing or empty one is simply not known).
std::vector<KnownProgram> KnownPrograms(const std::string& folder,
                                        std::vector<ReadProblem>& errors) {
    std::vector<KnownProgram> known;
    for (bool jukebox : {false, true}) {
        KnownProgram k;
        const std::string path = SongProgramPathIn(folder, jukebox);
        try {
            SongProgramProblem problem{};
            if (const FileResult loaded = LoadSongProgram(path, k.program, &problem)) {
                if (ScanRelocations(k.program)) {
                    k.name = FileNameOf(path);
                    known.push_back(std::move(k));
                }
            } else if (problem == SongProgramProblem::CannotOpen &&
                       KindOfPath(path) != PathKind::Missing) {
                errors.push_back({path, loaded.reason});
            }
        } catch (const FileError& e) {
            errors.push_back({path, ReasonOf(e.kind, e.reason)});
        }
    }
    return known;
}

// The name of the known song program that stands at `base` of `image`, relocated there.
std::optional<std::string> SongProgramAt(ByteFile& image, int32_t base,
                                         const std::vector<KnownProgram>& known) {
    if (base < 0)
        return std::nullopt;
    for (const KnownProgram& k : known) {
        const std::vector<uint8_t> expected = RelocatedImage(k.program, base);
        std::vector<uint8_t> actual(expected.size());
        image.Seek(static_cast<uint64_t>(base));
        if (image.Read(actual.data(), actual.size()) == actual.size() && actual == expected)
            return k.name;
    }
    return std::nullopt;
}

// Every number with dispatch code in the image, with the program that it starts.
void ReadDispatch(ByteFile& image, const WordList& words, const std::vector<KnownProgram>& known,
                  StartupFacts& s) {
    LocatorBuffer window, scratch;
    const uint32_t size = ReadDispatchWindow(image, window);
    for (int32_t n = kMinRecognitionNumber; n <= kMaxRecognitionNumber; ++n) {
        const int32_t r = FindDispatch(window.data(), size, n);
        if (r == 0)
            continue;
        DispatchFacts d;
        d.number = n;
        const int32_t word = LastWordNumbered(words, n);
        if (word >= 0)
            d.word = words.words[word].text;
        d.site.operandOffset = r;
        d.site.oldAddress = ReadLe32(window.data() + r);
        SettleRoom(image, d.site.oldAddress, scratch, d.site);
        d.songProgram = SongProgramAt(
            image,
            static_cast<int32_t>(static_cast<uint32_t>(d.site.oldAddress) + kProgramHeaderSize),
            known);
        s.dispatch.push_back(std::move(d));
    }
}

StartupFacts InspectStartup(const std::string& path, const WordList& words,
                            const std::string& programFolder,
                            std::optional<OpenProblem>* failed = nullptr) {
    StartupFacts s;
    s.path = path;
    const std::vector<KnownProgram> known = KnownPrograms(programFolder, s.programErrors);
    CFile file;
    std::optional<OpenProblem> problem;
    if (!OpenToInspect(file, path, problem)) {
        s.readError = problem->reason;
        if (failed)
            *failed = problem;
        return s;
    }
    ReadingInto(s.readError, [&] {
        OpenedByteFile image(file);
        s.length = file.SeekToEnd();
        file.Seek(0);
        ReadDispatch(image, words, known, s);
        file.Close();
    });
    return s;
}

}  // namespace

bool CardFacts::AnyReadError() const {
    for (const RecordFacts& r : records) {
        if (r.readError || r.sound.readError)
            return true;
    }
    return (count && count->readError) ||
           (startup && (startup->readError || !startup->programErrors.empty())) ||
           wordsUnreadable || folderError || pathProblem;
}

int JukeboxNumberOf(const std::string& name) {
    if (name.size() != 10 || !EqualsNoCase(name.substr(0, 4), "SONG") ||
        !EqualsNoCase(name.substr(6), ".BIN"))
        return 0;
    if (name[4] < '0' || name[4] > '9' || name[5] < '0' || name[5] > '9')
        return 0;
    return (name[4] - '0') * 10 + (name[5] - '0');
}

namespace {

// The file that `name` is the new file of, when it is one that a CReplacement made: the name
// without its "~", its ".<process>-<counter>" and its suffix.
std::optional<std::string> ReplacedBy(const std::string& name) {
    if (name.size() < 2 || name[0] != '~')
        return std::nullopt;
    const size_t suffix = name.rfind('.');
    const size_t tag = suffix == std::string::npos || suffix == 0 ? std::string::npos
                                                                  : name.rfind('.', suffix - 1);
    if (tag == std::string::npos || tag < 1)
        return std::nullopt;
    std::string target = name.substr(1, tag - 1);
    if (target.empty() || !IsReplacementOf(name, target))
        return std::nullopt;
    return target;
}

HalfWrittenFacts InspectHalfWritten(const std::string& folder, const std::string& name,
                                    const std::string& target) {
    HalfWrittenFacts facts{name, target, std::nullopt};
    try {
        CFile file;
        if (file.Open(JoinPath(folder, name), CFile::Mode::Read)) {
            facts.bytes = file.SeekToEnd();
            file.Close();
        }
    } catch (const FileError&) {
    }
    return facts;
}

}  // namespace

CardFacts InspectCard(const InspectJob& job) {
    CardFacts card;
    // What to look at: every file of the card's folder that Utaba writes, or the one file.
    std::vector<std::string> records;
    std::optional<std::string> countFile, startupFile;
    const bool folder = IsFolder(job.path);
    if (folder) {
        std::string failure;
        std::vector<std::string> names = ListFolder(job.path, &failure);
        if (names.empty() && !failure.empty()) {
            card.folderError = failure;
            return card;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (EqualsNoCase(name, kSingleRecordName) || JukeboxNumberOf(name))
                records.push_back(JoinPath(job.path, name));
            else if (EqualsNoCase(name, kSongCountName))
                countFile = JoinPath(job.path, name);
            else if (EqualsNoCase(name, kMainProgramName))
                startupFile = JoinPath(job.path, name);
            else if (std::optional<std::string> target = ReplacedBy(name))
                card.halfWritten.push_back(InspectHalfWritten(job.path, name, *target));
        }
    } else if (EqualsNoCase(FileNameOf(job.path), kSongCountName)) {
        countFile = job.path;
    } else if (EqualsNoCase(FileNameOf(job.path), kMainProgramName)) {
        startupFile = job.path;
    } else {
        records.push_back(job.path);
    }
    // The one file asked for that cannot be opened is the inspection's failure.
    std::optional<OpenProblem>* failed = folder ? nullptr : &card.pathProblem;

    for (const std::string& record : records) {
        card.records.push_back(InspectRecord(record, failed));
        if (int n = JukeboxNumberOf(FileNameOf(record)))
            card.jukeboxNumbers.push_back(n);
    }
    if (countFile)
        card.count = InspectCount(
            *countFile, folder ? std::optional(card.jukeboxNumbers) : std::nullopt, failed);
    if (startupFile) {
        WordList words;
        words.wordFile = job.wordFile;
        card.wordFile = job.wordFile;
        try {
            const FileResult loaded = LoadRecognitionWords(words);
            card.wordsMissing = !loaded;
            if (!loaded)
                card.wordsError = ReasonOf(loaded.kind, loaded.reason);
            card.wordsUnreadable = !loaded && loaded.kind != FileErrorKind::FileNotFound &&
                                   KindOfPath(card.wordFile) != PathKind::Missing;
        } catch (const FileError& e) {
            card.wordsMissing = true;
            card.wordsUnreadable = true;
            card.wordsError = ReasonOf(e.kind, e.reason);
        }
        card.wordsUnreadable = card.wordsMissing && KindOfPath(card.wordFile) != PathKind::Missing;
        card.startup = InspectStartup(*startupFile, words, job.programFolder, failed);
    }
    if (card.pathProblem) {
        card.records.clear();
        card.count.reset();
        card.startup.reset();
    }
    return card;
}

}  // namespace utaba
