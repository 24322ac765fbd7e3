// utaba-card inspect: what is on a card (or in one of its files): the records with their sound
// copies, the jukebox count and whether it matches the records, and every recognition number
// whose dispatch code STARTUP.BIN holds, with the program it starts.
#include <algorithm>
#include <cstdio>

#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"
#include "platform/cli/json.h"
#include "platform/cli/options.h"
#include "program/locator.h"
#include "program/relocation.h"
#include "program/splice.h"
#include "program/walk.h"
#include "recognition/ninshiki_dlg.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

using namespace res;

const std::string kCommand = "inspect";

struct RecordFacts {
    std::string name;
    std::string path;
    std::optional<SongSettings> settings;  // nothing: unreadable or shorter than 16 bytes
    std::string soundName;
    bool soundPresent = false;
    std::optional<uint64_t> soundLength;  // tenths of a second
};

struct CountFacts {
    std::optional<uint16_t> value;  // nothing: unreadable or shorter than 2 bytes
    bool valid = false;             // 00 and a count from 1 to 59, nothing more
    std::vector<int> missing;       // SONGnn.BIN up to the count that are not there
    std::vector<int> surplus;       // SONGnn.BIN beyond the count
};

struct DispatchFacts {
    int32_t number;
    std::optional<std::string> word;
    DispatchSite site;
    std::optional<std::string> songProgram;
};

struct StartupFacts {
    std::string path;
    uint64_t length = 0;
    std::vector<DispatchFacts> dispatch;
};

struct CardFacts {
    std::vector<RecordFacts> records;
    std::optional<CountFacts> count;  // nothing: no SONG_NO.BIN was inspected
    std::vector<int> jukeboxNumbers;  // the nn of every SONGnn.BIN inspected
    std::optional<StartupFacts> startup;
    bool wordsMissing = false;
};

// The nn of a jukebox record name SONGnn.BIN (two digits, any case), or 0.
int JukeboxNumberOf(const std::string& name) {
    if (name.size() != 10 || !EqualsNoCase(name.substr(0, 4), "SONG") ||
        !EqualsNoCase(name.substr(6), ".BIN"))
        return 0;
    if (name[4] < '0' || name[4] > '9' || name[5] < '0' || name[5] > '9')
        return 0;
    return (name[4] - '0') * 10 + (name[5] - '0');
}

RecordFacts InspectRecord(const std::string& path) {
    RecordFacts r;
    r.path = path;
    r.name = FileNameOf(path);
    r.settings = ReadSongSettings(path);
    const std::string copy = SoundCopyPathFor(path, !EqualsNoCase(r.name, kSingleRecordName));
    r.soundName = FileNameOf(copy);
    CFile probe;
    r.soundPresent = probe.Open(copy, CFile::Mode::Read);
    probe.Close();
    if (r.soundPresent)
        r.soundLength = ProbeSoundFile(copy);
    return r;
}

// The count file at `path`; with `numbers`, the records present are checked against it.
CountFacts InspectCount(const std::string& path, const std::optional<std::vector<int>>& numbers) {
    CountFacts c;
    c.value = ReadSongCount(path);
    CFile file;
    const bool open = file.Open(path, CFile::Mode::Read);
    const uint64_t size = open ? file.SeekToEnd() : 0;
    file.Close();
    c.valid = c.value && size == 2 && *c.value >= 1 && *c.value <= kMaxSongCount;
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

// A song program image beside the executable, scanned, with its name.
struct KnownProgram {
    std::string name;
    SongProgram program;
};

std::vector<KnownProgram> KnownPrograms() {
    std::vector<KnownProgram> known;
    for (bool jukebox : {false, true}) {
        KnownProgram k;
        const std::string path = SongProgramBesideTool(jukebox);
        if (LoadSongProgram(path, k.program) && ScanRelocations(k.program)) {
            k.name = FileNameOf(path);
            known.push_back(std::move(k));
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

// Nothing when the file cannot be opened.
std::optional<StartupFacts> InspectStartup(const std::string& path, const WordList& words) {
    StartupFacts s;
    s.path = path;
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    OpenedByteFile image(file);
    s.length = file.SeekToEnd();
    file.Seek(0);
    LocatorBuffer window, scratch;
    const uint32_t size = ReadDispatchWindow(image, window);
    const std::vector<KnownProgram> known = KnownPrograms();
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
    file.Close();
    return s;
}

std::string Padded(const std::string& text, size_t width, bool right = false) {
    if (text.size() >= width)
        return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

std::string Tenths(uint64_t tenths) {
    return std::to_string(tenths) + " (" + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10) + " s)";
}

std::string NumberList(const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers)
        out += (out.empty() ? "" : ", ") + JukeboxRecordName(n);
    return out;
}

void PrintText(const CardFacts& card) {
    std::string out;
    for (const RecordFacts& r : card.records) {
        out += r.name + "\n";
        if (!r.settings) {
            out += "  unreadable: not a record of 16 bytes\n";
            continue;
        }
        const SongSettings& s = *r.settings;
        out += "  intro " + std::to_string(s.introLength) + ", song " +
               std::to_string(s.songLength) + ", outro " + std::to_string(s.outroLength) +
               " (tenths of a second)\n";
        out += "  tempo " + std::to_string(TempoOnReading(s.tempo)) + ", eye colour " +
               ColourText(s.EyeColour()) + "\n";
        out += "  sound " + r.soundName + ": ";
        if (!r.soundPresent)
            out += "missing\n";
        else if (!r.soundLength)
            out += "no length in its header\n";
        else
            out += Tenths(*r.soundLength) + "\n";
    }
    if (card.count) {
        const CountFacts& c = *card.count;
        out += std::string(kSongCountName) + ": ";
        out += c.value ? std::to_string(*c.value) + " songs" : std::string("unreadable");
        out += c.valid || !c.value ? "\n" : " (not a count from 1 to 59)\n";
        if (!c.missing.empty())
            out += "  warning: missing " + NumberList(c.missing) + "\n";
        if (!c.surplus.empty())
            out += "  warning: beyond the count: " + NumberList(c.surplus) + "\n";
    } else if (!card.jukeboxNumbers.empty() && card.records.size() > 1) {
        out += std::string(kSongCountName) +
               ": missing\n  warning: " + NumberList(card.jukeboxNumbers) + " without a count\n";
    }
    if (card.startup) {
        const StartupFacts& s = *card.startup;
        out += FileNameOf(s.path) + ": " + std::to_string(s.length) + " bytes, " +
               std::to_string(s.dispatch.size()) + " numbers with dispatch code\n";
        if (!s.dispatch.empty())
            out += "  number  operand   program    room  room from  song program    word\n";
        for (const DispatchFacts& d : s.dispatch) {
            out += "  " + Padded(std::to_string(d.number), 6, true) + "  " +
                   Padded(Hex(d.site.operandOffset), 8) + "  " + Padded(Hex(d.site.oldAddress), 9) +
                   " " + Padded(std::to_string(d.site.oldRoom), 6, true) + "  " +
                   Padded(d.site.roomMeasured ? "measured" : "header", 9) + "  " +
                   Padded(d.songProgram.value_or("-"), 14) + "  " + d.word.value_or("-") + "\n";
        }
    }
    WriteOut(out);
}

void PrintJson(const CardFacts& card) {
    JsonWriter j;
    j.BeginObject();
    j.Key("records").BeginArray();
    for (const RecordFacts& r : card.records) {
        j.BeginObject().Key("name").String(r.name).Key("path").String(r.path);
        j.Key("readable").Bool(r.settings.has_value());
        if (r.settings) {
            const SongSettings& s = *r.settings;
            j.Key("intro").Number(s.introLength);
            j.Key("song").Number(s.songLength);
            j.Key("outro").Number(s.outroLength);
            j.Key("tempo").Number(TempoOnReading(s.tempo));
            j.Key("colour").BeginObject();
            const int entry = PaletteEntryOf(s.EyeColour());
            j.Key("name");
            if (entry == kOtherColourEntry)
                j.Null();
            else
                j.String(EyePalette[entry].name);
            j.Key("red").Number(s.eyeRed).Key("green").Number(s.eyeGreen);
            j.Key("blue").Number(s.eyeBlue).EndObject();
        }
        j.Key("sound").BeginObject().Key("name").String(r.soundName);
        j.Key("present").Bool(r.soundPresent).Key("length");
        if (r.soundLength)
            j.Number(static_cast<int64_t>(*r.soundLength));
        else
            j.Null();
        j.EndObject().EndObject();
    }
    j.EndArray();
    j.Key("count");
    if (card.count) {
        const CountFacts& c = *card.count;
        j.BeginObject().Key("value");
        if (c.value)
            j.Number(*c.value);
        else
            j.Null();
        j.Key("valid").Bool(c.valid);
        j.Key("missing").BeginArray();
        for (int n : c.missing)
            j.Number(n);
        j.EndArray().Key("surplus").BeginArray();
        for (int n : c.surplus)
            j.Number(n);
        j.EndArray().EndObject();
    } else {
        j.Null();
    }
    j.Key("startup");
    if (card.startup) {
        const StartupFacts& s = *card.startup;
        j.BeginObject().Key("path").String(s.path).Key("length").Number(
            static_cast<int64_t>(s.length));
        j.Key("dispatch").BeginArray();
        for (const DispatchFacts& d : s.dispatch) {
            j.BeginObject().Key("number").Number(d.number).Key("word");
            if (d.word)
                j.String(*d.word);
            else
                j.Null();
            j.Key("operand_offset").Number(d.site.operandOffset);
            j.Key("program").Number(d.site.oldAddress);
            j.Key("room").Number(d.site.oldRoom);
            j.Key("room_measured").Bool(d.site.roomMeasured);
            j.Key("song_program");
            if (d.songProgram)
                j.String(*d.songProgram);
            else
                j.Null();
            j.EndObject();
        }
        j.EndArray().EndObject();
    } else {
        j.Null();
    }
    j.EndObject();
    WriteOut(j.Text());
}

}  // namespace

int Inspect(const std::vector<std::string>& args) {
    if (PrintedHelp(kCommand, args))
        return kExitOk;
    static constexpr FlagRule rules[] = {{"json", false}, {"words", true}};
    std::optional<Options> options = Options::Parse(kCommand, args, rules);
    if (!options)
        return kExitUsage;
    if (options->Positional().size() != 1)
        return UsageError(kCommand, "give a card's folder or one of its files");
    const std::string path = FullPathOf(options->Positional()[0]);

    // What to look at: every file of the card's folder that Utaba writes, or the one file.
    std::vector<std::string> records;
    std::optional<std::string> countFile, startupFile;
    const bool folder = IsFolder(path);
    if (folder) {
        std::vector<std::string> names = ListFolder(path);
        std::sort(names.begin(), names.end());
        const std::string in = path.back() == kPathSeparator ? path : path + kPathSeparator;
        for (const std::string& name : names) {
            if (EqualsNoCase(name, kSingleRecordName) || JukeboxNumberOf(name))
                records.push_back(in + name);
            else if (EqualsNoCase(name, kSongCountName))
                countFile = in + name;
            else if (EqualsNoCase(name, kMainProgramName))
                startupFile = in + name;
        }
    } else {
        CFile file;
        if (!file.Open(path, CFile::Mode::Read)) {
            Message(kMsgFileErrorBase + static_cast<int>(file.LastOpenError()), path);
            return kExitFailed;
        }
        file.Close();
        if (IsNamed(path, kSongCountName))
            countFile = path;
        else if (IsNamed(path, kMainProgramName))
            startupFile = path;
        else
            records.push_back(path);
    }

    CardFacts card;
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
        words.wordFile =
            options->Has("words") ? FullPathOf(options->Value("words")) : BesideTool(kWordFileName);
        if (!LoadRecognitionWords(words))
            Message(kMsgWordFileFailed);
        card.startup = InspectStartup(*startupFile, words);
        if (!card.startup) {
            Message(kMsgBinaryReadFailed);
            return kExitFailed;
        }
    }
    if (options->Has("json"))
        PrintJson(card);
    else
        PrintText(card);
    return kExitOk;
}

}  // namespace utaba::cli
