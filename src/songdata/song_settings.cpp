/*
 * Converts the settings record between its struct and its 16 bytes, and eye colours between
 * palette entries and colour values. Reading checks only the length before decoding, and writing
 * encodes first and then hands the bytes over for a whole-file replacement.
 */
#include "songdata/song_settings.h"

#include "toolkit/atomic_file.h"
#include "toolkit/bytes.h"
#include "toolkit/file.h"

namespace utaba {

// The position is the entry number that PaletteEntryOf returns, so the entry without a colour must
// stay at index 9, kOtherColourEntry.
const std::array<EyePaletteEntry, 10> EyePalette{{
    {"黒", MakeColour(0, 0, 0)},
    {"橙", MakeColour(175, 70, 0)},
    {"赤", MakeColour(255, 0, 0)},
    {"緑", MakeColour(0, 255, 0)},
    {"青", MakeColour(0, 0, 255)},
    {"桃", MakeColour(255, 0, 255)},
    {"水", MakeColour(0, 255, 255)},
    {"黄", MakeColour(255, 255, 0)},
    {"白", MakeColour(255, 255, 255)},
    {"他", std::nullopt},
}};

std::array<uint8_t, kSongSettingsSize> EncodeSongSettings(const SongSettings& s) {
    // The zero fill supplies the bytes that no line below sets.
    std::array<uint8_t, kSongSettingsSize> b{};
    WriteLe16(&b[0], s.introLength);
    WriteLe16(&b[2], s.songLength);
    WriteLe16(&b[4], s.outroLength);
    // Low byte first: tempo 30 is stored as 1E 00.
    WriteLe16(&b[6], s.tempo);
    b[8] = s.eyeRed;
    b[10] = s.eyeGreen;
    b[12] = s.eyeBlue;
    return b;
}

SongSettings DecodeSongSettings(std::span<const uint8_t, kSongSettingsSize> b) {
    SongSettings s;
    s.introLength = ReadLe16(&b[0]);
    s.songLength = ReadLe16(&b[2]);
    s.outroLength = ReadLe16(&b[4]);
    // A stored 0 stays 0 here; turning it into 30 is left to TempoOnReading.
    s.tempo = ReadLe16(&b[6]);
    s.eyeRed = b[8];
    s.eyeGreen = b[10];
    s.eyeBlue = b[12];
    return s;
}

std::optional<SongSettings> ReadSongSettings(const std::string& path) {
    std::array<uint8_t, kSongSettingsSize> bytes{};
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    size_t n = file.Read(bytes.data(), bytes.size());
    file.Close();
    if (n < bytes.size())
        return std::nullopt;
    return DecodeSongSettings(bytes);
}

FileResult WriteSongSettings(const std::string& path, const SongSettings& settings) {
    const auto bytes = EncodeSongSettings(settings);
    return ReplaceFileContents(path, bytes);
}

int PaletteEntryOf(ColourRef colour) {
    for (int i = 0; i < kOtherColourEntry; ++i) {
        if (EyePalette[i].colour == colour)
            return i;
    }
    return kOtherColourEntry;
}

std::optional<ColourRef> PaletteColourNamed(std::string_view name) {
    for (const EyePaletteEntry& entry : EyePalette) {
        // The name "他" does match, but its colour is empty, so it gives the same result as an
        // unknown name.
        if (entry.name == name)
            return entry.colour;
    }
    return std::nullopt;
}

}  // namespace utaba
