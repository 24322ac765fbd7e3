/*
 * Translates between a song record, the main dialog's controls and the working state. Loading
 * fills both the controls and the state; building a record reads the lengths and tempo from the
 * controls but the eye colour from the state, because the list cannot express a freely chosen
 * colour. A probed sound replaces just the three lengths.
 */
#include "dialogs/song_controls.h"

#include "dialogs/dialog.h"
#include "dialogs/song_data.h"
#include "res/templates.h"
#include "songdata/sound_file.h"

namespace utaba {
namespace {

using namespace res;

// The low 16 bits of the number in an edit. A length probed from a long sound file is shown in
// full, beyond what the edit's number read holds (`asRead`); its low bits are taken from the
// digits themselves, as they are for any smaller number.
uint16_t LowBits16(const std::string& text, uint32_t asRead) {
    // Twenty digits are enough for any 64-bit length. Empty, longer or non-digit text falls back
    // to the number the edit read gave.
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return static_cast<uint16_t>(asRead);
    uint32_t low = 0;
    // Masking at each step gives the same low 16 bits as masking the whole number, and keeps `low`
    // from overflowing: "70000" ends as 70000 - 65536 = 4464.
    for (char c : text)
        low = (low * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    return static_cast<uint16_t>(low);
}

}  // namespace

bool LoadRecordIntoDialog(CSongData& state, CDialog& dialog) {
    // The record is read completely before the state or a control changes, which is what leaves
    // everything untouched on failure.
    std::optional<SongSettings> record = ReadSongSettings(state.dataPath);
    if (!record)
        return false;
    state.tempo = TempoOnReading(record->tempo);
    state.eyeColour = record->EyeColour();

    DialogHost& host = dialog.Host();
    dialog.SetDlgItemInt(kIdIntro, record->introLength);
    dialog.SetDlgItemInt(kIdSong, record->songLength);
    dialog.SetDlgItemInt(kIdOutro, record->outroLength);
    dialog.SetDlgItemInt(kIdTempoValue, state.tempo);
    host.SetCurSel(kIdEyeColour, PaletteEntryOf(state.eyeColour));

    const bool other =
        state.tempo != kTempoFast && state.tempo != kTempoNormal && state.tempo != kTempoSlow;
    // All four buttons are set one by one, since setting one does not clear the others. Exactly
    // one ends up checked, and the tempo edit is enabled only for a tempo that has no button.
    host.SetCheck(kIdTempoFast, state.tempo == kTempoFast);
    host.SetCheck(kIdTempoNormal, state.tempo == kTempoNormal);
    host.SetCheck(kIdTempoSlow, state.tempo == kTempoSlow);
    host.SetCheck(kIdTempoOther, other);
    host.Enable(kIdTempoValue, other);
    return true;
}

SongSettings RecordFromDialog(const CSongData& state, CDialog& dialog) {
    DialogHost& host = dialog.Host();
    SongSettings s;
    // The cast keeps the low 16 bits, so 65537 becomes 1.
    s.introLength = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdIntro));
    s.songLength = LowBits16(host.GetText(kIdSong), dialog.GetDlgItemUInt(kIdSong));
    s.outroLength = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdOutro));
    if (host.GetCheck(kIdTempoFast)) {
        s.tempo = kTempoFast;
    } else if (host.GetCheck(kIdTempoNormal)) {
        s.tempo = kTempoNormal;
    } else if (host.GetCheck(kIdTempoSlow)) {
        s.tempo = kTempoSlow;
    } else {
        s.tempo = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdTempoValue));
    }
    s.SetEyeColour(state.eyeColour);
    return s;
}

bool ProbeSoundIntoDialog(CSongData& state, CDialog& dialog) {
    // Cleared first, so that a failed probe does not leave the length of an earlier file behind.
    state.soundLength.reset();
    std::optional<uint64_t> length = ProbeSoundFile(state.soundPath);
    if (!length)
        return false;
    state.soundLength = length;
    dialog.SetDlgItemInt(kIdIntro, 0);
    // Shown in full, even above 65535; a record written later keeps its low 16 bits.
    dialog.Host().SetText(kIdSong, std::to_string(*length));
    dialog.SetDlgItemInt(kIdOutro, 0);
    return true;
}

void SelectEyeColour(CDialog& dialog, int listId, CSongData& state) {
    DialogHost& host = dialog.Host();
    int index = host.GetCurSel(listId);
    int count = host.GetCount(listId);
    if (index < 0)
        return;
    // The last entry opens the chooser wherever it stands, so this test comes before the palette
    // lookup.
    if (index == count - 1) {
        if (auto chosen = host.ChooseColour(state.eyeColour))
            state.eyeColour = *chosen & 0xFFFFFF;
        return;
    }
    // The bound is tested before the palette is indexed; an entry without a colour leaves the
    // current one in place.
    if (index < kOtherColourEntry && EyePalette[index].colour)
        state.eyeColour = *EyePalette[index].colour;
}

}  // namespace utaba
