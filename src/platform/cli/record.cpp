// utaba-card record and utaba-card jukebox: what the Write command does for a record, for one
// record or for a whole jukebox card.
#include "commands/command_ui.h"
#include "commands/record_command.h"
#include "platform/cli/card_tool.h"
#include "platform/cli/cli_ui.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/song_count.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "toolkit/full_path.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

using namespace res;

constexpr uint32_t kMaxField = 0xFFFF;

// Reads the 16-bit option `name` into `field` when it is given; false after a usage message when
// it is not a number from 0 to 65535.
bool TakeField(const Options& options, const char* name, uint16_t& field) {
    if (!options.Has(name))
        return true;
    std::optional<uint32_t> value = ParseNumber(options.Value(name), 0, kMaxField);
    if (!value) {
        UsageError(options, std::string("--") + name + " takes a whole number from 0 to 65535");
        return false;
    }
    field = static_cast<uint16_t>(*value);
    return true;
}

// The tempo and eye colour of --tempo and --colour, over the defaults of the window (30, 橙).
bool TakeTempoAndColour(const Options& options, SongSettings& s) {
    s.tempo = kTempoNormal;
    s.SetEyeColour(*EyePalette[kDefaultColourEntry].colour);
    if (!TakeField(options, "tempo", s.tempo))
        return false;
    if (options.Has("colour")) {
        std::optional<ColourRef> colour = ParseColour(options.Value("colour"));
        if (!colour) {
            UsageError(options,
                       "--colour takes a colour name (黒 橙 赤 緑 青 桃 水 黄 白) or R,G,B");
            return false;
        }
        s.SetEyeColour(*colour);
    }
    return true;
}

}  // namespace

int Record(const Options& options) {
    if (options.Positional().size() != 1)
        return UsageError(options, "give one record file (OUT.BIN)");
    const std::string out = FullPathOf(options.Positional()[0]);
    if (IsNamed(out, kMainProgramName))
        return UsageError(options, "STARTUP.BIN is the robot's main program; splice writes it");
    const bool jukebox = options.Has("jukebox");
    if (jukebox != options.Has("count"))
        return UsageError(options, "--jukebox and --count N go together");
    std::optional<uint32_t> count;
    if (jukebox) {
        count = ParseNumber(options.Value("count"), 0, 0xFFFFFFFFu);
        if (!count)
            return UsageError(options, "--count takes a whole number");
    }
    SongSettings s;
    if (!TakeField(options, "intro", s.introLength) || !TakeField(options, "song", s.songLength) ||
        !TakeField(options, "outro", s.outroLength) || !TakeTempoAndColour(options, s))
        return kExitUsage;
    RecordJob job;
    job.recordPath = out;
    job.record = s;
    job.jukebox = jukebox;
    job.count = count;
    job.soundPath = options.Has("sound") ? FullPathOf(options.Value("sound")) : "";
    job.songLengthFromSound = !options.Has("song");
    job.keptCopiesFolder = BesideTool(kKeptCopiesFolder);
    CliCommandUi ui;
    return WriteRecord(job, ui).failed ? kExitFailed : kExitOk;
}

int Jukebox(const Options& options) {
    if (options.Positional().size() < 2)
        return UsageError(options, "give the card's folder and at least one WAV file");
    SongSettings s;
    if (!TakeTempoAndColour(options, s))
        return kExitUsage;
    // The range of --start is the command's to check; a text that is no number gets its words.
    const std::string startRange = "--start takes a song number from " +
                                   std::to_string(kMinSongCount) + " to " +
                                   std::to_string(kMaxSongCount);
    uint32_t start = kMinSongCount;
    if (options.Has("start")) {
        std::optional<uint32_t> value = ParseNumber(options.Value("start"), 0, INT32_MAX);
        if (!value)
            return UsageError(options, startRange);
        start = *value;
    }
    const std::string card = FullPathOf(options.Positional()[0]);
    const std::vector<std::string> given(options.Positional().begin() + 1,
                                         options.Positional().end());
    std::vector<std::string> sounds;
    for (const std::string& sound : given)
        sounds.push_back(FullPathOf(sound));

    JukeboxJob job;
    job.folder = card;
    job.sounds = sounds;
    job.first = static_cast<int>(start);
    job.record = s;
    job.keptCopiesFolder = BesideTool(kKeptCopiesFolder);
    CliCommandUi ui;
    const JukeboxOutcome outcome = WriteJukeboxCard(job, ui);
    switch (outcome.refusal) {
        case JukeboxRefusal::None:
            break;
        case JukeboxRefusal::FirstOutOfRange:
            return UsageError(options, startRange);
        case JukeboxRefusal::TooManySongs:
            return kExitUsage;
        case JukeboxRefusal::NoFolder:
            return kExitFailed;
    }
    // A line for each song whose record and sound copy are on the card, and for no other.
    std::string lines;
    for (size_t k = 0; k < outcome.written.size(); ++k)
        lines += FileNameOf(outcome.written[k].recordPath) + "\t" +
                 std::to_string(outcome.written[k].soundLength) + "\t" + OneLine(given[k]) + "\n";
    WriteOut(lines);
    return outcome.failed ? kExitFailed : kExitOk;
}

}  // namespace utaba::cli
