#include "app/commands.h"

#include "app/program_splice.h"
#include "app/settings_keys.h"
#include "app/song_controls.h"
#include "app/song_data.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "res/templates.h"
#include "songdata/card_files.h"
#include "songdata/sound_file.h"
#include "toolkit/dialog.h"
#include "toolkit/file_copy.h"
#include "toolkit/profile.h"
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
    size_t dot = FindLastChar(path, '.');
    std::string_view ext =
        dot == std::string::npos ? std::string_view(path) : std::string_view(path).substr(dot);
    return EqualsNoCase(ext, ".WAV");
}

std::string ReadSetting(const SettingKey& key, const std::string& def, const CSongData& state) {
    return GetProfileString(key.section, key.key, def, state.iniPath);
}

void WriteSetting(const SettingKey& key, const std::string& value, const CSongData& state) {
    // A settings file that cannot be written is not reported: the command has done its job.
    WriteProfileString(key.section, key.key, value, state.iniPath);
}

// In jukebox mode, the song count from edit 1013 goes to SONG_NO.BIN beside the record; a count
// that cannot be written is reported, and the command goes on.
void WriteJukeboxCount(CSongData& state, CDialog& dialog) {
    const uint32_t count = dialog.GetDlgItemUInt(kIdSongCount);
    if (static_cast<int32_t>(count) < 1) {
        dialog.ShowMessage(kMsgJukeboxCountRange);
        dialog.ShowMessage(kMsgJukeboxWriteFailed);
        return;
    }
    switch (WriteSongCount(count, SongCountPathBeside(state.dataPath))) {
        case SongCountResult::Written:
            return;
        case SongCountResult::OutOfRange:
            dialog.ShowMessage(kMsgJukeboxCountRange);
            break;
        case SongCountResult::OpenFailed:
            break;
    }
    dialog.ShowMessage(kMsgJukeboxWriteFailed);
}

// Copies the chosen sound file beside the record, with a progress window for a slow card.
void CopySoundFile(CSongData& state, CDialog& dialog) {
    const std::string target = SoundCopyPathFor(state.dataPath, state.jukebox != 0);
    CopyOutcome outcome = CopyOutcome::Failed;
    dialog.Host().RunWithProgress(FileNameOf(state.soundPath),
                                  [&] { outcome = CopyFileSafely(state.soundPath, target); });
    dialog.ShowMessage(outcome == CopyOutcome::Failed ? kMsgSoundCopyFailed : kMsgCopyAndWriteDone);
}

void WriteSongData(CSongData& state, CDialog& dialog, const std::string& path) {
    state.dataPath = path;
    // A record written over the loaded sound file destroys it: there is no sound left to copy.
    const bool overwritesSound = !state.soundPath.empty() && IsSameFile(path, state.soundPath);
    if (!WriteSongSettings(state.dataPath, RecordFromDialog(state, dialog))) {
        dialog.ShowMessage(kMsgWriteFailed);
        return;
    }
    if (state.jukebox)
        WriteJukeboxCount(state, dialog);
    WriteSetting(kKeyDataPath, state.dataPath, state);
    if (state.soundPath.empty()) {
        dialog.ShowMessage(kMsgWriteDone);
        return;
    }
    if (overwritesSound) {
        dialog.ShowMessage(kMsgSoundCopyFailed);
        return;
    }
    CopySoundFile(state, dialog);
}

}  // namespace

void LoadCommand(CSongData& state, CDialog& dialog) {
    auto chosen =
        dialog.Host().FileDialog({false, "WAV", ReadSetting(kKeySoundPath, state.soundPath, state),
                                  state.jukebox ? kLoadFilterJukebox : kLoadFilterSingle});
    if (!chosen)
        return;
    if (IsSoundFile(*chosen)) {
        state.soundPath = *chosen;
        if (ProbeSoundIntoDialog(state, dialog)) {
            WriteSetting(kKeySoundPath, state.soundPath, state);
        } else {
            dialog.ShowMessage(kMsgSoundReadFailed);
        }
        return;
    }
    state.dataPath = *chosen;
    if (LoadRecordIntoDialog(state, dialog)) {
        WriteSetting(kKeyDataPath, state.dataPath, state);
    } else {
        dialog.ShowMessage(kMsgReadFailed);
    }
}

void WriteCommand(CSongData& state, CDialog& dialog) {
    auto chosen =
        dialog.Host().FileDialog({true, "BIN", ReadSetting(kKeyDataPath, state.dataPath, state),
                                  state.jukebox ? kWriteFilterJukebox : kWriteFilterSingle});
    if (!chosen)
        return;
    // Only the file name decides, not the filter that was chosen.
    if (EqualsNoCase(FileNameOf(*chosen), kMainProgramName)) {
        WriteSongProgram(state, dialog, *chosen);
    } else {
        WriteSongData(state, dialog, *chosen);
    }
}

}  // namespace utaba
