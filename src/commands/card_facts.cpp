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
#include "songdata/sound_file.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Why an open failed: the system's reason, else its kind of error.
std::string OpenFailureReason(const FileResult& failed) {
    return failed.reason.empty() ? std::string(FileErrorKindText(failed.kind)) : failed.reason;
}

// Whether `path` can be opened for reading: nothing when it can, "" when it is not there, else
// the reason why it cannot be read.
std::optional<std::string> OpenProblem(const std::string& path) {
    CFile file;
    const FileResult opened = file.Open(path, CFile::Mode::Read);
    if (opened) {
        file.Close();
        return std::nullopt;
    }
    if (opened.kind == FileErrorKind::FileNotFound)
        return std::string();
    return OpenFailureReason(opened);
}

// Runs `read`; a file error on the way becomes `error`.
template <typename Read>
void ReadingInto(std::optional<std::string>& error, Read read) {
    try {
        read();
    } catch (const FileError& e) {
        error = FileErrorKindText(e.kind);
    }
}

// The first bytes of a RIFF/WAVE file: "RIFF", the chunk size, "WAVE".
bool BeginsAsRiffWave(const std::string& path) {
    std::array<uint8_t, 12> head{};
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return false;
    const size_t n = file.Read(head.data(), head.size());
    file.Close();
    return n == head.size() && std::equal(head.begin(), head.begin() + 4, "RIFF") &&
           std::equal(head.begin() + 8, head.end(), "WAVE");
}

SoundFacts InspectSound(const std::string& path) {
    SoundFacts s;
    s.name = FileNameOf(path);
    std::optional<std::string> problem = OpenProblem(path);
    s.present = !problem || !problem->empty();
    if (problem && !problem->empty())
        s.readError = *problem;
    if (problem)
        return s;
    ReadingInto(s.readError, [&] {
        s.riffWave = BeginsAsRiffWave(path);
        s.length = ProbeSoundFile(path);
    });
    return s;
}

RecordFacts InspectRecord(const std::string& path) {
    RecordFacts r;
    r.path = path;
    r.name = FileNameOf(path);
    if (std::optional<std::string> problem = OpenProblem(path))
        r.readError = problem->empty() ? "no such file" : *problem;
    else
        ReadingInto(r.readError, [&] { r.settings = ReadSongSettings(path); });
    r.sound = InspectSound(SoundCopyPathFor(path, !EqualsNoCase(r.name, kSingleRecordName)));
    return r;
}

// The count file at `path`; with `numbers`, the records present are checked against it.
CountFacts InspectCount(const std::string& path, const std::optional<std::vector<int>>& numbers) {
    CountFacts c;
    if (std::optional<std::string> problem = OpenProblem(path)) {
        c.readError = problem->empty() ? "no such file" : *problem;
        return c;
    }
    uint64_t size = 0;
    ReadingInto(c.readError, [&] {
        c.value = ReadSongCount(path);
        CFile file;
        if (file.Open(path, CFile::Mode::Read)) {
            size = file.SeekToEnd();
            file.Close();
        }
    });
    c.valid = c.value && size == 2 && IsSongCount(*c.value);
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

std::vector<KnownProgram> KnownPrograms(const std::string& folder) {
    std::vector<KnownProgram> known;
    for (bool jukebox : {false, true}) {
        KnownProgram k;
        const std::string path = SongProgramPathIn(folder, jukebox);
        try {
            if (LoadSongProgram(path, k.program) && ScanRelocations(k.program)) {
                k.name = FileNameOf(path);
                known.push_back(std::move(k));
            }
        } catch (const FileError&) {
            // A song program that cannot be read is simply not known.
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
                            const std::string& programFolder) {
    StartupFacts s;
    s.path = path;
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened) {
        s.readError = OpenFailureReason(opened);
        return s;
    }
    ReadingInto(s.readError, [&] {
        OpenedByteFile image(file);
        s.length = file.SeekToEnd();
        file.Seek(0);
        ReadDispatch(image, words, KnownPrograms(programFolder), s);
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
    return openError || (count && count->readError) || (startup && startup->readError);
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
    // What to look at: every file of the card's folder that Utaba writes, or the one file.
    CardFacts card;
    std::vector<std::string> records;
    std::optional<std::string> countFile, startupFile;
    const bool folder = IsFolder(job.path);
    if (!folder) {
        CFile file;
        if (FileResult opened = file.Open(job.path, CFile::Mode::Read); !opened) {
            card.openError = opened.kind;
            return card;
        }
        file.Close();
    }
    if (folder) {
        std::vector<std::string> names = ListFolder(job.path);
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

    for (const std::string& record : records) {
        card.records.push_back(InspectRecord(record));
        if (int n = JukeboxNumberOf(FileNameOf(record)))
            card.jukeboxNumbers.push_back(n);
    }
    if (countFile)
        card.count =
            InspectCount(*countFile, folder ? std::optional(card.jukeboxNumbers) : std::nullopt);
    if (startupFile) {
        WordList words;
        words.wordFile = job.wordFile;
        card.wordFile = job.wordFile;
        try {
            const FileResult loaded = LoadRecognitionWords(words);
            card.wordsMissing = !loaded;
            card.wordsError = loaded.reason;
        } catch (const FileError& e) {
            card.wordsMissing = true;
            card.wordsError = FileErrorKindText(e.kind);
        }
        card.startup = InspectStartup(*startupFile, words, job.programFolder);
    }
    return card;
}

}  // namespace utaba
