// utaba-card record and utaba-card jukebox: what the Write command does for a record, for one
// record or for a whole jukebox card.
#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

using namespace res;

constexpr uint32_t kMaxField = 0xFFFF;

// `name` in `folder`, with one separator between them.
std::string InFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kPathSeparator)
        return folder + name;
    return folder + kPathSeparator + name;
}

// Reads the 16-bit option `name` into `field` when it is given; false after a usage message when
// it is not a number from 0 to 65535.
bool TakeField(const std::string& command, const Options& options, const char* name,
               uint16_t& field) {
    if (!options.Has(name))
        return true;
    std::optional<uint32_t> value = ParseNumber(options.Value(name), 0, kMaxField);
    if (!value) {
        UsageError(command, std::string("--") + name + " takes a whole number from 0 to 65535");
        return false;
    }
    field = static_cast<uint16_t>(*value);
    return true;
}

// The tempo and eye colour of --tempo and --colour, over the defaults of the window (30, 橙).
bool TakeTempoAndColour(const std::string& command, const Options& options, SongSettings& s) {
    s.tempo = kTempoNormal;
    s.SetEyeColour(*EyePalette[kDefaultColourEntry].colour);
    if (!TakeField(command, options, "tempo", s.tempo))
        return false;
    if (options.Has("colour")) {
        std::optional<ColourRef> colour = ParseColour(options.Value("colour"));
        if (!colour) {
            UsageError(command,
                       "--colour takes a colour name (黒 橙 赤 緑 青 桃 水 黄 白) or R,G,B");
            return false;
        }
        s.SetEyeColour(*colour);
    }
    return true;
}

// Copies `sound` beside its record under `copy`. 104 when copied; 103 when the copy failed or
// the record was written over the sound file itself. True when copied.
bool CopySound(const std::string& sound, const std::string& copy, bool recordWasTheSound) {
    if (recordWasTheSound || CopyFileSafely(sound, copy) == CopyOutcome::Failed) {
        Message(kMsgSoundCopyFailed);
        return false;
    }
    Message(kMsgCopyAndWriteDone);
    return true;
}

}  // namespace

int Record(const std::vector<std::string>& args) {
    const std::string command = "record";
    if (PrintedHelp(command, args))
        return kExitOk;
    static constexpr FlagRule rules[] = {
        {"intro", true}, {"song", true},   {"sound", true},    {"outro", true},
        {"tempo", true}, {"colour", true}, {"jukebox", false}, {"count", true},
    };
    std::optional<Options> options = Options::Parse(command, args, rules);
    if (!options)
        return kExitUsage;
    if (options->Positional().size() != 1)
        return UsageError(command, "give one record file (OUT.BIN)");
    const std::string out = FullPathOf(options->Positional()[0]);
    if (IsNamed(out, kMainProgramName))
        return UsageError(command, "STARTUP.BIN is the robot's main program; splice writes it");
    const bool jukebox = options->Has("jukebox");
    if (jukebox != options->Has("count"))
        return UsageError(command, "--jukebox and --count N go together");
    std::optional<uint32_t> count;
    if (jukebox) {
        count = ParseNumber(options->Value("count"), 0, 0xFFFFFFFFu);
        if (!count)
            return UsageError(command, "--count takes a whole number");
    }
    SongSettings s;
    if (!TakeField(command, *options, "intro", s.introLength) ||
        !TakeField(command, *options, "song", s.songLength) ||
        !TakeField(command, *options, "outro", s.outroLength) ||
        !TakeTempoAndColour(command, *options, s))
        return kExitUsage;
    const std::string sound = options->Has("sound") ? FullPathOf(options->Value("sound")) : "";
    if (!sound.empty() && !options->Has("song")) {
        std::optional<uint64_t> length = ProbeSoundFile(sound);
        if (!length) {
            Message(kMsgSoundReadFailed);
            return kExitFailed;
        }
        s.songLength = static_cast<uint16_t>(*length);  // a record keeps the low 16 bits
    }

    // As the Write command: the record, the count in jukebox mode, then the sound copy.
    const bool recordIsTheSound = !sound.empty() && IsSameFile(out, sound);
    if (!WriteSongSettings(out, s)) {
        Message(kMsgWriteFailed);
        return kExitFailed;
    }
    bool failed = false;
    if (jukebox) {
        SongCountResult result = SongCountResult::OutOfRange;
        if (static_cast<int32_t>(*count) >= 1)
            result = WriteSongCount(*count, SongCountPathBeside(out));
        if (result == SongCountResult::OutOfRange)
            Message(kMsgJukeboxCountRange);
        if (result != SongCountResult::Written) {
            Message(kMsgJukeboxWriteFailed);
            failed = true;
        }
    }
    if (sound.empty()) {
        Message(kMsgWriteDone);
    } else if (!CopySound(sound, SoundCopyPathFor(out, jukebox), recordIsTheSound)) {
        failed = true;
    }
    return failed ? kExitFailed : kExitOk;
}

int Jukebox(const std::vector<std::string>& args) {
    const std::string command = "jukebox";
    if (PrintedHelp(command, args))
        return kExitOk;
    static constexpr FlagRule rules[] = {{"tempo", true}, {"colour", true}, {"start", true}};
    std::optional<Options> options = Options::Parse(command, args, rules);
    if (!options)
        return kExitUsage;
    if (options->Positional().size() < 2)
        return UsageError(command, "give the card's folder and at least one WAV file");
    SongSettings s;
    if (!TakeTempoAndColour(command, *options, s))
        return kExitUsage;
    uint32_t start = 1;
    if (options->Has("start")) {
        std::optional<uint32_t> value = ParseNumber(options->Value("start"), 1, kMaxSongCount);
        if (!value)
            return UsageError(command, "--start takes a song number from 1 to 59");
        start = *value;
    }
    const std::string card = FullPathOf(options->Positional()[0]);
    const std::vector<std::string> given(options->Positional().begin() + 1,
                                         options->Positional().end());
    std::vector<std::string> sounds;
    for (const std::string& sound : given)
        sounds.push_back(FullPathOf(sound));
    const uint64_t last = start + sounds.size() - 1;
    if (last > kMaxSongCount) {
        Message(kMsgJukeboxCountRange);
        return kExitUsage;
    }
    if (!IsFolder(card)) {
        Message(kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound), card);
        return kExitFailed;
    }

    // Every length first, so that nothing is written when one sound cannot be read.
    std::vector<uint16_t> lengths;
    for (size_t k = 0; k < sounds.size(); ++k) {
        const std::string name = JukeboxRecordName(static_cast<int>(start + k));
        std::optional<uint64_t> length = ProbeSoundFile(sounds[k]);
        WriteOut(name + "\t" + (length ? std::to_string(*length) : std::string("?")) + "\t" +
                 OneLine(given[k]) + "\n");
        if (!length) {
            Message(kMsgSoundReadFailed);
            return kExitFailed;
        }
        lengths.push_back(static_cast<uint16_t>(*length));
    }
    for (size_t k = 0; k < sounds.size(); ++k) {
        const std::string record = InFolder(card, JukeboxRecordName(static_cast<int>(start + k)));
        s.songLength = lengths[k];
        const bool recordIsTheSound = IsSameFile(record, sounds[k]);
        if (!WriteSongSettings(record, s)) {
            Message(kMsgWriteFailed);
            return kExitFailed;
        }
        if (!CopySound(sounds[k], SoundCopyPathFor(record, true), recordIsTheSound))
            return kExitFailed;
    }
    // The count last: it never names a song that is not on the card.
    const std::string countFile = InFolder(card, kSongCountName);
    if (WriteSongCount(static_cast<uint32_t>(last), countFile) != SongCountResult::Written) {
        Message(kMsgJukeboxWriteFailed);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace utaba::cli
