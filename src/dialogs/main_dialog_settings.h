// Restoring the main dialog from the settings file at start-up, and saving the mode at close.
#pragma once

namespace utaba {

class CDialog;
class CSongData;

// Fills the main dialog's controls: DATA_PATH into state.dataPath, the count and jukebox mode,
// the eye-colour names, then the last song settings record, or the defaults when it cannot be
// read (lengths 0, tempo 50 in the disabled "other" field, "標準(30)", "橙").
void RestoreSettings(CSongData& state, CDialog& dialog);

// Writes MULTI and COUNT, then releases the working state's buffers.
void SaveSettings(CSongData& state, CDialog& dialog);

}  // namespace utaba
