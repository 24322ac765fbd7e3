/*
 * Moves the main dialog's lasting choices between the settings file, the working state and the
 * controls. Restoring sets the mode and count first, then fills the colour list, and lastly loads
 * the remembered record or falls back to defaults. Saving writes only the mode and the count, and
 * then drops the loaded buffers.
 */
#include "dialogs/main_dialog_settings.h"

#include "commands/settings_keys.h"
#include "dialogs/dialog.h"
#include "dialogs/song_controls.h"
#include "dialogs/song_data.h"
#include "res/templates.h"
#include "toolkit/settings_store.h"

namespace utaba {

using namespace res;

void RestoreSettings(CSongData& state, CDialog& dialog) {
    DialogHost& host = dialog.Host();
    state.dataPath = ReadSetting(kKeyDataPath, state.iniPath);
    dialog.SetDlgItemInt(kIdSongCount, ReadSettingInt(kKeyCount, state.iniPath));
    const int multi = ReadSettingInt(kKeyMulti, state.iniPath);
    // Any stored value other than 1 means single-song mode.
    state.jukebox = multi == 1 ? 1 : 0;
    if (state.jukebox) {
        host.SetCheck(kIdJukebox, 1);
        // Setting the check raises no command, so the count edit has to be enabled here as well.
        host.Enable(kIdSongCount, true);
    }
    // The names must be in the list before an entry is selected, both by the record load and by
    // the defaults below.
    for (const EyePaletteEntry& entry : EyePalette)
        host.AddString(kIdEyeColour, std::string(entry.name));

    if (LoadRecordIntoDialog(state, dialog))
        return;

    dialog.SetDlgItemInt(kIdIntro, 0);
    dialog.SetDlgItemInt(kIdSong, 0);
    dialog.SetDlgItemInt(kIdOutro, 0);
    dialog.SetDlgItemInt(kIdTempoValue, 50);
    host.SetCurSel(kIdEyeColour, kDefaultColourEntry);
    // Dereferenced without a test, so the default palette entry must have a colour of its own.
    state.eyeColour = *EyePalette[kDefaultColourEntry].colour;
    host.SetCheck(kIdTempoNormal, 1);
}

void SaveSettings(CSongData& state, CDialog& dialog) {
    // Both keys in one replacement of the file: a failure or a kill never keeps one new value
    // beside an old one.
    const int32_t count = dialog.GetDlgItemInt(kIdSongCount);
    const ProfileEntry mode[] = {
        {kKeyMulti.section, kKeyMulti.key, state.jukebox ? "1" : "0"},
        {kKeyCount.section, kKeyCount.key, std::to_string(count)},
    };
    WriteProfileStrings(mode, state.iniPath);

    state.ReleaseBuffers();
}

}  // namespace utaba
