/*
 * Carries out the main dialog's Load and Write. Both ask for a path first and then let the path
 * alone decide what happens: its extension on loading, its file name on writing. The working state
 * holds the current paths and the mode, while the settings file supplies the path that a file
 * dialog starts from. For Write, the state and the controls are first gathered into a job, which
 * the record or splice command then runs with a DialogCommandUi for its messages.
 */
#include "dialogs/main_dialog_commands.h"

#include <algorithm>

#include "commands/record_command.h"
#include "commands/settings_keys.h"
#include "commands/splice_command.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_ui.h"
#include "dialogs/song_controls.h"
#include "dialogs/song_data.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "res/templates.h"
#include "songdata/card_files.h"
#include "songdata/song_count.h"
#include "songdata/sound_file.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

constexpr const char* kLoadFilterSingle =
    "音声ファイル(.wav)|*.WAV|歌唱データファイル|SONG_DATA.BIN|";
constexpr const char* kLoadFilterJukebox = "音声ファイル(.wav)|*.WAV|歌唱データファイル|*.BIN|";
constexpr const char* kWriteFilterSingle =
    "ベルム歌唱データ|SONG_DATA.BIN|ベルムプログラム|STARTUP.BIN|";
constexpr const char* kWriteFilterJukebox = "ベルム歌唱データ|*.BIN|ベルムプログラム|STARTUP.BIN|";

// The extension by which Load tells a sound file: from the last "." of the whole path (the
// whole path when it has none), compared without case.
bool IsSoundFile(const std::string& path) {
    // "song.wav" gives ".wav" and matches. A dot in a folder name counts too when the file name
    // has none: "a.b/song" gives ".b/song", which does not match.
    size_t dot = FindLastChar(path, '.');
    std::string_view ext =
        dot == std::string::npos ? std::string_view(path) : std::string_view(path).substr(dot);
    return EqualsNoCase(ext, ".WAV");
}

}  // namespace

RecordJob RecordJobFromDialog(const CSongData& state, CDialog& dialog) {
    RecordJob job;
    job.recordPath = state.dataPath;
    job.record = RecordFromDialog(state, dialog);
    job.jukebox = state.jukebox != 0;
    // Without jukebox mode the count keeps the job's default and the edit is not read.
    if (job.jukebox)
        job.count = dialog.GetDlgItemUInt(kIdSongCount);
    job.soundPath = state.soundPath;
    job.rememberIn = state.iniPath;
    job.keptCopiesFolder = state.BesideExecutable(kKeptCopiesFolder);
    return job;
}

SpliceJob SpliceJobFor(const CSongData& state, const std::string& path) {
    SpliceJob job;
    job.mainPath = path;
    // The mode selects which song program is spliced, so the job holds for the mode at the time of
    // this call.
    job.programPath = SongProgramPathIn(ExecutableFolder(), state.jukebox != 0);
    job.rememberIn = state.iniPath;
    job.keptCopiesFolder = state.BesideExecutable(kKeptCopiesFolder);
    return job;
}

void LoadCommand(CSongData& state, CDialog& dialog) {
    auto chosen = dialog.Host().FileDialog(
        {false, "WAV", ReadSetting(kKeySoundPath, state.iniPath, state.soundPath),
         state.jukebox ? kLoadFilterJukebox : kLoadFilterSingle});
    if (!chosen)
        return;
    LoadFile(state, dialog, *chosen);
}

void LoadFile(CSongData& state, CDialog& dialog, const std::string& path) {
    const std::optional<std::string> chosen = path;
    if (IsSoundFile(*chosen)) {
        // The probe takes its path from the state, so this has to be set first. The settings file
        // gets the path only once the sound has been read.
        state.soundPath = *chosen;
        if (ProbeSoundIntoDialog(state, dialog)) {
            WriteSetting(kKeySoundPath, state.soundPath, state.iniPath);
        } else {
            dialog.ShowMessage(kMsgSoundReadFailed);
        }
        return;
    }
    // LoadRecordIntoDialog reads the file that this names. On failure the controls stay as they
    // were, and the remembered path in the settings file is not replaced.
    state.dataPath = *chosen;
    if (LoadRecordIntoDialog(state, dialog)) {
        WriteSetting(kKeyDataPath, state.dataPath, state.iniPath);
    } else {
        dialog.ShowMessage(kMsgReadFailed);
    }
}

std::string SuggestedRecordPath(const CSongData& state) {
    const std::string sound = ReadSetting(kKeySoundPath, state.iniPath, state.soundPath);
    // With no sound file known the folder stays empty, and the suggestion becomes a bare file name
    // without a path.
    const std::string folder = sound.empty() ? std::string() : FolderOf(sound);
    const auto in = [&folder](const std::string& name) {
        return folder.empty() ? name : JoinPath(folder, name);
    };
    if (!state.jukebox)
        return in(kSingleRecordName);
    // Names are compared without case, as the card's file system does.
    const std::vector<std::string> there =
        folder.empty() ? std::vector<std::string>() : ListFolder(folder);
    // Takes the lowest free number, so gaps are filled: with SONG01.BIN and song03.bin in the
    // folder the result is SONG02.BIN. With no folder the list is empty and number 1 is taken.
    for (int n = 1; n <= static_cast<int>(kMaxSongCount); ++n) {
        const std::string name = JukeboxRecordName(n);
        if (std::none_of(there.begin(), there.end(),
                         [&name](const std::string& file) { return EqualsNoCase(file, name); }))
            return in(name);
    }
    return in(JukeboxRecordName(1));
}

std::optional<std::string> WriteCommand(CSongData& state, CDialog& dialog) {
    // A Write that would open with no name offers the record's own: the single song's, or the
    // jukebox's next free one.
    std::string initial = ReadSetting(kKeyDataPath, state.iniPath, state.dataPath);
    if (initial.empty())
        initial = SuggestedRecordPath(state);
    auto chosen = dialog.Host().FileDialog(
        {true, "BIN", initial, state.jukebox ? kWriteFilterJukebox : kWriteFilterSingle});
    if (!chosen)
        return std::nullopt;
    DialogCommandUi ui(dialog, state.wordList);
    // Only the file name decides, not the filter that was chosen.
    if (EqualsNoCase(FileNameOf(*chosen), kMainProgramName)) {
        // A splice leaves state.dataPath alone, so the main program's path does not become that of
        // the current record.
        SpliceIntoMainProgram(SpliceJobFor(state, *chosen), state.songProgram, ui);
        return chosen;
    }
    // Must come before RecordJobFromDialog, which copies this path into the job as the file to
    // write.
    state.dataPath = *chosen;
    WriteRecord(RecordJobFromDialog(state, dialog), ui);
    return chosen;
}

}  // namespace utaba
