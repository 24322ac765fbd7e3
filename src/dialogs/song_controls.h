// The song data files and the main dialog's controls: a record shown in the controls, a record
// taken from them, the probed length of a sound file, and the eye-colour list.
#pragma once

#include "songdata/song_settings.h"

namespace utaba {

class CDialog;
class CSongData;

// Reads the record named by state.dataPath into the main dialog's controls (the lengths, the
// tempo buttons and edit kIdTempoValue, the eye-colour list) and into state.tempo and
// state.eyeColour. False, with nothing changed and no message, when the record cannot be read.
bool LoadRecordIntoDialog(CSongData& state, CDialog& dialog);

// The record that the main dialog's controls and state.eyeColour describe: edits kIdIntro,
// kIdSong and kIdOutro read unsigned with the low 16 bits of their numbers kept (also of a probed
// length too large for the edit's number read), the tempo of the checked button (edit
// kIdTempoValue only when "その他" is checked). Changes neither the dialog nor the state.
SongSettings RecordFromDialog(const CSongData& state, CDialog& dialog);

// Probes state.soundPath and shows its length in edit kIdSong, with edits kIdIntro and kIdOutro
// set to 0.
// False, with the dialog unchanged and no message, when the length cannot be taken.
bool ProbeSoundIntoDialog(CSongData& state, CDialog& dialog);

// The user changed the selection of eye-colour list `listId`: the palette colour becomes
// state.eyeColour, or for the last entry the colour chooser decides (a cancel changes nothing).
void SelectEyeColour(CDialog& dialog, int listId, CSongData& state);

}  // namespace utaba
