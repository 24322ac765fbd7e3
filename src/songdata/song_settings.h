// The song settings record SONG_DATA.BIN and the eye-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/colour.h"
#include "toolkit/file.h"

namespace utaba {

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

    ColourRef EyeColour() const { return MakeColour(eyeRed, eyeGreen, eyeBlue); }
    void SetEyeColour(ColourRef colour) {
        eyeRed = RedOf(colour);
        eyeGreen = GreenOf(colour);
        eyeBlue = BlueOf(colour);
    }
    bool operator==(const SongSettings&) const = default;
};

constexpr size_t kSongSettingsSize = 16;

// The three tempos that have a button of their own.
constexpr uint16_t kTempoFast = 20, kTempoNormal = 30, kTempoSlow = 40;

// The tempo that a stored value stands for: a stored 0 reads as 30.
constexpr uint16_t TempoOnReading(uint16_t stored) {
    return stored == 0 ? kTempoNormal : stored;
}

// The record's bytes; the high bytes of the colour fields and the reserved field are 0.
std::array<uint8_t, kSongSettingsSize> EncodeSongSettings(const SongSettings& s);
// The record from its first 16 bytes; the bytes at offsets 9, 11, 13, 14 and 15 are ignored.
SongSettings DecodeSongSettings(std::span<const uint8_t, kSongSettingsSize> bytes);

// Reads the record at `path`: the values of its first 16 bytes. Nothing when the file cannot be
// opened or holds fewer than 16 bytes. A file error after opening throws FileError.
std::optional<SongSettings> ReadSongSettings(const std::string& path);

// Writes `settings` to `path`, replacing the whole file at once (ReplaceFileContents): the old
// record stays whole until the new one is on the card. A failure, with its reason, when the new
// file cannot be made; nothing is changed then. A later failure throws FileError with `path`.
FileResult WriteSongSettings(const std::string& path, const SongSettings& settings);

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

// The colour of the palette entry named `name` (one of the nine with a colour); nothing for
// any other name.
std::optional<ColourRef> PaletteColourNamed(std::string_view name);

}  // namespace utaba
