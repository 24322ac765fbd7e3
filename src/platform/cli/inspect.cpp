// utaba-card inspect: what is on a card (or in one of its files): the records with their sound
// copies, the jukebox count and whether it matches the records, and every recognition number
// whose dispatch code STARTUP.BIN holds, with the program it starts.
#include "commands/card_facts.h"
#include "commands/command_ui.h"
#include "platform/cli/card_tool.h"
#include "platform/cli/cli_ui.h"
#include "platform/cli/console.h"
#include "platform/cli/json.h"
#include "platform/cli/options.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "toolkit/app_paths.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

using namespace res;

// A file of the card that could not be read, on standard error.
void ReadFailure(const std::string& path, const std::string& reason) {
    WriteErr("utaba-card inspect: " + OneLine(path) + ": " + OneLine(reason) + "\n");
}

// The width counts bytes, not characters, so only ASCII text lines up. Text that is already as
// long as the width is returned whole, never cut, and pushes the rest of its row to the right.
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

// An empty list gives an empty string, so callers test for numbers before they print a warning
// around it.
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
        if (r.readError) {
            out += "  unreadable: " + OneLine(*r.readError) + "\n";
            continue;
        }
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
        const SoundFacts& sound = r.sound;
        out += "  sound " + sound.name + ": ";
        if (!sound.present)
            out += "missing\n";
        else if (sound.readError)
            out += "unreadable: " + OneLine(*sound.readError) + "\n";
        else if (!sound.length)
            out += "no length in its header\n";
        else
            out += Tenths(*sound.length) + "\n";
        if (sound.present && !sound.readError && !sound.riffWave)
            out += "  warning: " + sound.name + " is not a RIFF/WAVE file\n";
        if (r.lengthDiffers())
            out += "  warning: the record's song length " + std::to_string(s.songLength) +
                   " is not its sound copy's " + std::to_string(*sound.length) + "\n";
    }
    if (card.count) {
        const CountFacts& c = *card.count;
        out += std::string(kSongCountName) + ": ";
        if (c.readError)
            out += "unreadable: " + OneLine(*c.readError);
        else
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
    if (card.startup && !card.startup->readError) {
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
    for (const HalfWrittenFacts& h : card.halfWritten) {
        out += "warning: " + OneLine(h.name) + " is a half-written new file of " +
               OneLine(h.target) +
               (h.bytes ? " (" + std::to_string(*h.bytes) + " bytes)" : std::string()) +
               ", left by a write that was cut off; " + OneLine(h.target) +
               " is as it was before that write\n";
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
        j.Key("read_error");
        if (r.readError)
            j.String(*r.readError);
        else
            j.Null();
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
        const SoundFacts& sound = r.sound;
        j.Key("sound").BeginObject().Key("name").String(sound.name);
        j.Key("present").Bool(sound.present).Key("read_error");
        if (sound.readError)
            j.String(*sound.readError);
        else
            j.Null();
        j.Key("riff_wave").Bool(sound.riffWave).Key("length");
        if (sound.length)
            j.Number(static_cast<int64_t>(*sound.length));
        else
            j.Null();
        j.EndObject();
        j.Key("length_matches_sound").Bool(!r.lengthDiffers()).EndObject();
    }
    j.EndArray();
    j.Key("count");
    if (card.count) {
        const CountFacts& c = *card.count;
        j.BeginObject().Key("read_error");
        if (c.readError)
            j.String(*c.readError);
        else
            j.Null();
        j.Key("value");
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
    if (card.startup && !card.startup->readError) {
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
    j.Key("half_written").BeginArray();
    for (const HalfWrittenFacts& h : card.halfWritten) {
        j.BeginObject().Key("name").String(h.name).Key("of").String(h.target).Key("bytes");
        if (h.bytes)
            j.Number(static_cast<int64_t>(*h.bytes));
        else
            j.Null();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    WriteOut(j.Text());
}

}  // namespace

int Inspect(const Options& options) {
    if (options.Positional().size() != 1)
        return UsageError(options, "give a card's folder or one of its files");
    const std::string path = FullPathOf(options.Positional()[0]);

    InspectJob job;
    job.path = path;
    job.programFolder = ExecutableFolder();
    job.wordFile =
        options.Has("words") ? FullPathOf(options.Value("words")) : BesideTool(kWordFileName);
    const CardFacts card = InspectCard(job);
    CliCommandUi ui;
    if (card.pathProblem) {
        // The file-error message names the file; the reason follows unless it is "not there".
        const OpenProblem& p = *card.pathProblem;
        std::optional<Cause> cause;
        if (p.kind != FileErrorKind::FileNotFound)
            cause = Cause{"", p.reason, false};
        ui.Say(UiMessage{kMsgFileErrorBase + static_cast<int>(p.kind), path, {}, cause});
        return kExitFailed;
    }
    if (card.folderError) {
        ReadFailure(path, *card.folderError);
        return kExitFailed;
    }
    if (card.startup && card.wordsMissing) {
        Cause cause{card.wordFile, card.wordsError, !options.Has("words")};
        ui.Fail(kMsgWordFileFailed, cause);
    }
    if (card.startup) {
        for (const ReadProblem& p : card.startup->programErrors)
            ui.Fail(kMsgBinaryReadFailed, Cause{p.path, p.reason, true});
    }
    if (card.startup && card.startup->readError) {
        ui.Fail(kMsgBinaryReadFailed, Cause{card.startup->path, *card.startup->readError, false});
        return kExitFailed;
    }
    for (const RecordFacts& r : card.records) {
        if (r.readError)
            ReadFailure(r.path, *r.readError);
        if (r.sound.readError)
            ReadFailure(JoinPath(FolderOf(r.path), r.sound.name), *r.sound.readError);
    }
    if (card.count && card.count->readError)
        ReadFailure(JoinPath(path, kSongCountName), *card.count->readError);
    if (card.records.empty() && !card.count && !card.startup)
        WriteErr("utaba-card inspect: " + OneLine(path) +
                 " holds no card files (SONG_DATA.BIN, SONGnn.BIN, SONG_NO.BIN, STARTUP.BIN)\n");
    if (options.Has("json")) {
        WriteOutAsUtf8();
        PrintJson(card);
    } else {
        PrintText(card);
    }
    return card.AnyReadError() ? kExitFailed : kExitOk;
}

}  // namespace utaba::cli
