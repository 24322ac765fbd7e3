// The song settings record SONG_DATA.BIN and the eye-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/dialog.h"

namespace utaba {

class CSongData;

// The whole record: 16 bytes, every field a 16-bit unsigned little-endian number. No header,
// magic, version or checksum.
struct SongSettings {
    uint16_t introLength = 0;  // tenths of a second
    uint16_t songLength = 0;   // tenths of a second; the mouth light blinks meanwhile
    uint16_t outroLength = 0;  // tenths of a second
    uint16_t tempo = 0;        // 20, 30, 40 or any other; a stored 0 reads as 30
    uint8_t eyeRed = 0;        // each colour part is the low byte of its field
    uint8_t eyeGreen = 0;
    uint8_t eyeBlue = 0;
};

constexpr size_t kSongSettingsSize = 16;

// The record's bytes; the high bytes of the colour fields and the reserved field are 0.
std::array<uint8_t, kSongSettingsSize> EncodeSongSettings(const SongSettings& s);
// The record from its first 16 bytes; the bytes at offsets 9, 11, 13, 14 and 15 are ignored.
SongSettings DecodeSongSettings(std::span<const uint8_t, kSongSettingsSize> bytes);

// The eye-colour palette: ten names in list order; the first nine have a colour, the last
// ("他", other) stands for any colour that is not in the table.
struct EyePaletteEntry {
    std::string_view name;
    std::optional<ColourRef> colour;
};
extern const std::array<EyePaletteEntry, 10> EyePalette;
constexpr int kOtherColourEntry = 9;
constexpr int kDefaultColourEntry = 1;  // "橙"

// The first palette entry (0 to 8) whose colour is `colour`, else kOtherColourEntry.
int PaletteEntryOf(ColourRef colour);

// Reads the record named by state.dataPath into the main dialog's controls and into
// state.tempo and state.eyeColour. False, with nothing changed and no message, when the file
// cannot be opened or holds fewer than 16 bytes.
bool ReadSongSettings(CSongData& state, CDialog& dialog);

// Writes the record from the main dialog's controls and state.eyeColour to state.dataPath,
// replacing the whole file at once (ReplaceFileContents): the old record stays whole until the
// new one is on the card. Each length keeps the low 16 bits of the number in its edit. False,
// with no message, when the file cannot be made; a later failure throws FileError with the
// record's path. Changes neither the dialog nor the state.
bool WriteSongSettings(CSongData& state, CDialog& dialog);

// The user changed the selection of eye-colour list `listId`: the palette colour becomes
// state.eyeColour, or for the last entry the colour chooser decides (a cancel changes nothing).
void SelectEyeColour(CDialog& dialog, int listId, CSongData& state);

}  // namespace utaba
